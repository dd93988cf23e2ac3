// Writes uncompressed DDS files: the 128-byte header and rows of texels, nothing else.
#pragma once

#include <cstdint>
#include <vector>

#include "d3dx/dds_parser.h"

// texels: width * height ARGB words; R8G8B8 files keep red, green and blue, X8R8G8B8 files write 0xFF in the
// unused byte. The header sets the caps, height, width and pixel format flags (no pitch, no mip count).
std::vector<std::uint8_t> WriteDds(std::uint32_t width, std::uint32_t height, DdsPixelFormat format,
                                   const std::vector<std::uint32_t>& texels);
