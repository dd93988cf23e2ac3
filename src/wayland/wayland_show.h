// The show as a Wayland client: a window of its own (xdg-shell), the screen saver (--saver: the layer shell's
// overlay on every output, or a full-screen window on each where there is no layer shell) or a live wallpaper
// (--wallpaper: the background layer on every output), each surface drawing a scene of its own with the shared
// renderer through EGL.
#pragma once

#include "linux/show_options.h"

// Runs the show as the options say (their screenshot path already found writable by the caller). Returns the
// process's exit status: 0 for a clean end, 1 when it cannot run or the compositor is lost (the reason is printed on
// standard error).
int RunWaylandShow(const ShowOptions& options);
