// The depth-format table and its walk.
#include "device/depth_format_choice.h"

#include "core/device_codes.h"

namespace {
struct DepthFormatRow {
  std::int32_t format;
  std::uint32_t maxMinDepthBits;    // the row is tried only while minDepthBits is at most this
  std::uint32_t maxMinStencilBits;  // and minStencilBits at most this
};

constexpr DepthFormatRow kDepthFormatRows[] = {
    {kFormatD16, 16, 0},     {kFormatD15S1, 15, 1},   {kFormatD24X8, 24, 0},
    {kFormatD24S8, 24, 8},   {kFormatD24X4S4, 24, 4}, {kFormatD32, 32, 0},
};
}  // namespace

std::int32_t ChooseDepthFormatFrom(std::uint32_t minDepthBits, std::uint32_t minStencilBits, DepthFormatCheck check,
                                   void* context) {
  for (const DepthFormatRow& row : kDepthFormatRows) {
    if (minDepthBits > row.maxMinDepthBits || minStencilBits > row.maxMinStencilBits) continue;
    if (check(context, row.format)) return row.format;
  }
  return kFormatUnknown;
}
