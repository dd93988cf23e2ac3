// What a key does in each of the Wayland client's roles: q and Escape end the window and F toggles its full
// screen; the saver reads keys by the saver's input rule (F12 the statistics key); the wallpaper takes no keys.
// Keys are X keysyms as libxkbcommon gives them. No Wayland call.
#pragma once

#include <cstdint>

enum class ShowRole {
  Window,     // an xdg-shell toplevel of its own
  Saver,      // --saver: a surface above everything on every output
  Wallpaper,  // --wallpaper: the background of every output
};

enum class WindowKeyAction { None, End, ToggleFullScreen };

// The window's action for a keysym.
WindowKeyAction WindowKeyActionFor(std::uint32_t keysym);

// Whether a keysym is the saver's statistics key (F12, as on Windows).
bool IsStatsKey(std::uint32_t keysym);
