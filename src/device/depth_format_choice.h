// The depth-buffer formats tried for a display format, in order, under the minimum depth and stencil bits.
#pragma once

#include <cstdint>

// Asks the device whether a depth format works with the display format (both the format check and the match).
typedef bool (*DepthFormatCheck)(void* context, std::int32_t depthFormat);

// Walks D16, D15S1, D24X8, D24S8, D24X4S4, D32, skipping rows whose depth or stencil bits are below the minimums,
// and returns the first format the check passes; kFormatUnknown (0) when none does.
std::int32_t ChooseDepthFormatFrom(std::uint32_t minDepthBits, std::uint32_t minStencilBits, DepthFormatCheck check,
                                   void* context);
