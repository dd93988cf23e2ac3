// The run mode and the command-line rule that selects it.
#pragma once

#include <cstdint>

enum class RunMode : std::int32_t {
  Config = 0,      // "/c", "/c:HWND" or no switch: the configuration dialog
  Preview = 1,     // "/p HWND": a child window of the settings dialog's preview box
  FullScreen = 2,  // "/s" or any other letter: the saver on every monitor
  Test = 3,        // "/t": a captioned 600 x 400 window
  Password = 4,    // "/a HWND": the system's change-password dialog
};

// Reads the run mode from a full process command line (program name first), in any byte string; never reads past
// its NUL. Stores the decimal window handle of "/a", "/c" and "/p" in *parentWindow, 0 when there is none. A number
// too large for a 32-bit signed value reads as 2147483647, as the C library's conversion clamps it.
RunMode ParseCommandLine(const char* text, std::uintptr_t* parentWindow);
