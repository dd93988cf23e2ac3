// Which window system `lumiflare` draws on: the one place that chooses. --x11 or --wayland say; else an option or
// variable that names an X window (--root, --window-id, XSCREENSAVER_WINDOW, -visual, -install, -noinstall), as
// XScreenSaver and MATE's screen saver run the hack, keeps it on X11; else Wayland's roles (--saver, --wallpaper)
// or a set WAYLAND_DISPLAY choose Wayland; X11 otherwise.
#pragma once

#include <string>

#include "linux/show_options.h"

enum class WindowSystem { X11, Wayland };

// The environment the choice reads (null: unset).
struct WindowSystemEnvironment {
  const char* waylandDisplay;      // WAYLAND_DISPLAY
  const char* xscreensaverWindow;  // XSCREENSAVER_WINDOW
};

// False with *error set when the options ask for both (--wayland with an X-only option, --saver or --wallpaper with
// --x11 or an X-only option).
bool ChooseWindowSystem(const ShowOptions& options, const WindowSystemEnvironment& environment, WindowSystem* chosen,
                        std::string* error);
