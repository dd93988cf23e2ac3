// The choice of the window system from the options and the environment.
#include "linux/window_system_choice.h"

namespace {

// An empty value counts as unset, so WAYLAND_DISPLAY="" does not lead to Wayland.
bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

// The X-only option given, for messages; null when none.
const char* XOnlyOption(const ShowOptions& options) {
  // The target is tested first, so --root given with --visual is reported as --root.
  if (options.target == ShowTarget::Root) return "--root";
  if (options.target == ShowTarget::WindowId) return "--window-id";
  if (options.visualGiven) return "--visual";
  if (options.colormapGiven) return options.privateColormap ? "--install" : "--noinstall";
  return nullptr;
}

// The Wayland-only role given, null when none; the text serves both as the condition and as the
// name in the messages.
const char* WaylandRole(const ShowOptions& options) {
  if (options.target == ShowTarget::Saver) return "--saver";
  if (options.target == ShowTarget::Wallpaper) return "--wallpaper";
  return nullptr;
}

}  // namespace

bool ChooseWindowSystem(const ShowOptions& options, const WindowSystemEnvironment& environment, WindowSystem* chosen,
                        std::string* error) {
  const char* xOnly = XOnlyOption(options);
  const char* waylandRole = WaylandRole(options);
  // The target holds one value, so a role can meet only the visual or colormap options here:
  // --saver with --visual is refused, as is --wayland with --root.
  if (xOnly != nullptr && (waylandRole != nullptr || options.windowSystem == WindowSystemRequest::Wayland)) {
    *error = std::string(xOnly) + " is for X11 only, and " + (waylandRole ? waylandRole : "--wayland") +
             " for Wayland only";
    return false;
  }
  if (waylandRole != nullptr && options.windowSystem == WindowSystemRequest::X11) {
    *error = std::string(waylandRole) + " is for Wayland only, not with --x11 (on X11, XScreenSaver runs --root)";
    return false;
  }
  // Conflicting requests have returned by now, so the order of these two branches decides nothing;
  // both come before the environment, so --root gives X11 even with WAYLAND_DISPLAY set.
  if (options.windowSystem == WindowSystemRequest::X11 || xOnly != nullptr) {
    *chosen = WindowSystem::X11;
  } else if (options.windowSystem == WindowSystemRequest::Wayland || waylandRole != nullptr) {
    *chosen = WindowSystem::Wayland;
  } else if (Set(environment.xscreensaverWindow)) {
    *chosen = WindowSystem::X11;  // XScreenSaver's or MATE's window to draw on
  } else {
    *chosen = Set(environment.waylandDisplay) ? WindowSystem::Wayland : WindowSystem::X11;
  }
  return true;
}
