// The size of a Wayland surface: its logical size (the compositor's configure, or the window's own default) and
// the buffer it is drawn into at the output's scale, whole (wl_surface.set_buffer_scale) or fractional
// (wp_fractional_scale_v1 with a viewport). No Wayland call.
#pragma once

#include <cstdint>

struct SurfaceExtent {
  std::uint32_t width;
  std::uint32_t height;
};

constexpr SurfaceExtent kDefaultWindowExtent = {600, 400};  // the Windows build's test window
constexpr std::uint32_t kFractionalScaleDenominator = 120;  // wp_fractional_scale_v1 sends scale * 120

// The scale a surface is drawn at: a whole buffer scale (1 or more), or, once the compositor has sent one, a
// fractional scale in 120ths that replaces it (0: none sent).
struct SurfaceScale {
  std::int32_t bufferScale = 1;
  std::uint32_t fractional120 = 0;
};

// The logical size a configure asks for: a 0 width or height leaves that side to the client, which keeps the side
// it had (`current`), or `fallback` before it had any.
SurfaceExtent ConfiguredExtent(std::int32_t width, std::int32_t height, SurfaceExtent current, SurfaceExtent fallback);

// The buffer's pixels for a logical size at a scale: logical * bufferScale, or logical * fractional120 / 120
// rounded half away from zero (the protocol's rule); never below 1 x 1.
SurfaceExtent BufferExtent(SurfaceExtent logical, SurfaceScale scale);

// The whole buffer scale of a surface on outputs of these scales: the largest (the surface is sharp on each), 1 for
// none.
std::int32_t LargestOutputScale(const std::int32_t* scales, std::uint32_t count);
