// Which run modes let user input end the saver, and which system commands the full-screen saver swallows.
#pragma once

#include <cstdint>

#include "core/run_mode.h"

// The system commands (WM_SYSCOMMAND wParam) that would close, switch away from or restart the full-screen saver.
constexpr std::uint32_t kSystemCommandClose = 0xF060;       // SC_CLOSE
constexpr std::uint32_t kSystemCommandNextWindow = 0xF040;  // SC_NEXTWINDOW
constexpr std::uint32_t kSystemCommandPrevWindow = 0xF050;  // SC_PREVWINDOW
constexpr std::uint32_t kSystemCommandScreenSave = 0xF140;  // SC_SCREENSAVE

// True when keys, mouse buttons, mouse moves and loss of activation are handed to the exit request: every mode
// but Test, whose window ends only by being closed.
bool InputEndsSaver(RunMode mode);

// True when an exit request is acted on: Test always, FullScreen unless the password dialog is up. Preview never
// ends on input (its window ends with its parent).
bool ExitRequestHonoured(RunMode mode, bool checkingPassword);

// Windows keeps the low four bits of a WM_SYSCOMMAND wParam for itself (a title-bar drag arrives as SC_MOVE | 2,
// for instance): only the bits of this mask name the command.
constexpr std::uintptr_t kSystemCommandMask = 0xFFF0;

// True when a WM_SYSCOMMAND with this wParam is swallowed (answered 0 without the default handling): only in
// FullScreen, and only for the four commands above, whatever the system's low four bits hold.
bool IsSwallowedSystemCommand(RunMode mode, std::uintptr_t command);
