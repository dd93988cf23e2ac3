// The size of a Wayland surface from its configure and its scale.
#include "wayland/surface_size.h"

#include <algorithm>

namespace {

// Turns configures and scales into sizes, with plain arithmetic and no state. Each side is scaled
// alone in 64 bits, so the product cannot overflow, then clamped to a positive signed 32-bit
// range. Adding half the denominator rounds: 602 at 150 gives 90360 / 120 = 753, for an exact
// 752.5.
std::uint32_t ScaledSide(std::uint32_t side, SurfaceScale scale) {
  std::uint64_t pixels = 0;
  if (scale.fractional120 != 0) {
    pixels = (static_cast<std::uint64_t>(side) * scale.fractional120 + kFractionalScaleDenominator / 2) /
             kFractionalScaleDenominator;
  } else {
    pixels = static_cast<std::uint64_t>(side) * static_cast<std::uint32_t>(std::max(scale.bufferScale, 1));
  }
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(pixels, 1, 0x7FFFFFFF));
}

}  // namespace

SurfaceExtent ConfiguredExtent(std::int32_t width, std::int32_t height, SurfaceExtent current, SurfaceExtent fallback) {
  // `current` counts only when both sides are set. With 800 x 0 asked and 0 x 0 current, the
  // result is 800 x 400.
  const SurfaceExtent kept = current.width > 0 && current.height > 0 ? current : fallback;
  return SurfaceExtent{width > 0 ? static_cast<std::uint32_t>(width) : kept.width,
                       height > 0 ? static_cast<std::uint32_t>(height) : kept.height};
}

SurfaceExtent BufferExtent(SurfaceExtent logical, SurfaceScale scale) {
  return SurfaceExtent{ScaledSide(logical.width, scale), ScaledSide(logical.height, scale)};
}

std::int32_t LargestOutputScale(const std::int32_t* scales, std::uint32_t count) {
  std::int32_t largest = 1;
  for (std::uint32_t i = 0; i < count; ++i) largest = std::max(largest, scales[i]);
  return largest;
}
