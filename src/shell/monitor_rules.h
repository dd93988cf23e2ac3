// The platform-free rules of the monitor table: which display devices get a record, where a display lies, and
// the single-monitor fallback's overlap test.
#pragma once

#include <cstdint>

// State flags of a display device (DISPLAY_DEVICE StateFlags).
constexpr std::uint32_t kDisplayAttachedToDesktop = 0x1;
constexpr std::uint32_t kDisplayPrimaryDevice = 0x4;
constexpr std::uint32_t kDisplayMirroringDriver = 0x8;

// Monitor lookup flags (MONITOR_DEFAULTTONULL 0, MONITOR_DEFAULTTOPRIMARY 1, MONITOR_DEFAULTTONEAREST 2).
constexpr std::uint32_t kMonitorDefaultToPrimary = 0x1;
constexpr std::uint32_t kMonitorDefaultToNearest = 0x2;

// A rectangle in desktop pixels; right and bottom are exclusive.
struct ScreenRectangle {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// Mirroring drivers get no record and do not use up one of the places.
bool IsMirroringDisplay(std::uint32_t stateFlags);
// Only a device attached to the desktop has a mode, a rectangle and a monitor handle.
bool IsAttachedDisplay(std::uint32_t stateFlags);

// The display's rectangle from its current mode: the primary device always starts at (0, 0), whatever position
// its mode reports; every other device at the mode's position. Sizes in pixels.
ScreenRectangle PlaceDisplay(std::uint32_t stateFlags, std::int32_t modeX, std::int32_t modeY,
                             std::uint32_t modeWidth, std::uint32_t modeHeight);

// True when a lookup with these flags falls back to the primary monitor instead of answering "none".
bool WantsDefaultMonitor(std::uint32_t flags);

// True when `rect` overlaps the one screen of screenWidth x screenHeight pixels at (0, 0): some part of it lies
// right of 0, below 0, left of the width and above the height.
bool RectOverlapsScreen(const ScreenRectangle& rect, std::int32_t screenWidth, std::int32_t screenHeight);
