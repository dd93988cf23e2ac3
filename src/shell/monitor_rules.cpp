// The platform-free rules of the monitor table: which display devices get a record, where a display lies, and
// the single-monitor fallback's overlap test.
#include "shell/monitor_rules.h"

bool IsMirroringDisplay(std::uint32_t stateFlags) { return (stateFlags & kDisplayMirroringDriver) != 0; }

bool IsAttachedDisplay(std::uint32_t stateFlags) { return (stateFlags & kDisplayAttachedToDesktop) != 0; }

ScreenRectangle PlaceDisplay(std::uint32_t stateFlags, std::int32_t modeX, std::int32_t modeY,
                             std::uint32_t modeWidth, std::uint32_t modeHeight) {
  const bool primary = (stateFlags & kDisplayPrimaryDevice) != 0;
  const std::int32_t left = primary ? 0 : modeX;
  const std::int32_t top = primary ? 0 : modeY;
  // Sizes come from the driver as unsigned; wrap-around is the platform's (two's complement) arithmetic.
  return ScreenRectangle{left, top, static_cast<std::int32_t>(static_cast<std::uint32_t>(left) + modeWidth),
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(top) + modeHeight)};
}

bool WantsDefaultMonitor(std::uint32_t flags) {
  return (flags & (kMonitorDefaultToPrimary | kMonitorDefaultToNearest)) != 0;
}

bool RectOverlapsScreen(const ScreenRectangle& rect, std::int32_t screenWidth, std::int32_t screenHeight) {
  return rect.right > 0 && rect.bottom > 0 && rect.left < screenWidth && rect.top < screenHeight;
}
