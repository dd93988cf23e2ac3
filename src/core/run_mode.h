// The saver's run modes: which the input rules (core/input_rules.h) tell apart. The Windows command line selects
// one (shell/command_line.h); the Wayland client's --saver runs as FullScreen.
#pragma once

#include <cstdint>

enum class RunMode : std::int32_t {
  Config = 0,      // "/c", "/c:HWND" or no switch: the configuration dialog
  Preview = 1,     // "/p HWND": a child window of the settings dialog's preview box
  FullScreen = 2,  // "/s" or any other letter: the saver on every monitor
  Test = 3,        // "/t": a captioned 600 x 400 window
  Password = 4,    // "/a HWND": the system's change-password dialog
};
