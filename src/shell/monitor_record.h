// One display of the monitor table: its handle, rectangle, adapter, saver window and error-box motion.
#pragma once

#include <windows.h>

struct MonitorRecord {
  HMONITOR monitor;  // null when the display device is not attached to the desktop
  RECT screenRect;   // desktop coordinates
  INT adapterIndex;  // Direct3D adapter ordinal driving this monitor, -1 if none
  HWND window;       // the saver window on this monitor (Preview and Test: the one window, in the first record)
  // Error box in client coordinates of `window`; errorBoxWidth 0 means not placed yet. Velocities in pixels/second.
  FLOAT errorBoxX;
  FLOAT errorBoxY;
  FLOAT errorBoxWidth;
  FLOAT errorBoxHeight;
  FLOAT errorBoxVelocityX;
  FLOAT errorBoxVelocityY;
};

constexpr unsigned kMaxMonitors = 9;
