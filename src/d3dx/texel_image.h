// Texels of one image as 32-bit ARGB words: decoding from a DDS file, colour key, the 2 x 2 mip reduction and the
// encoding into a texture's rows. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d3dx/dds_parser.h"

// Writes image.width * image.height ARGB words, row after row. R8G8B8 and X8R8G8B8 texels get alpha 0xFF.
void DecodeDdsTexels(const DdsImage& image, std::uint32_t* texels);

// Texels equal to key (all 32 bits) become 0 (transparent black). A key of 0 changes nothing.
void ApplyColorKey(std::uint32_t* texels, std::size_t count, std::uint32_t key);

// Edge of the next mip level: half, at least 1.
inline std::uint32_t NextMipEdge(std::uint32_t edge) { return edge > 1 ? edge / 2 : 1; }

// Builds the next level (NextMipEdge(width) x NextMipEdge(height)) from width x height texels. The box filter
// averages each 2 x 2 block per channel, rounding half up (a 1-texel-wide source averages 1 x 2 blocks); the
// point filter takes each block's top-left texel.
void ReduceTexels(const std::uint32_t* source, std::uint32_t width, std::uint32_t height, bool pointFilter,
                  std::uint32_t* reduced);

// Writes one row of texels in a texture format: R8G8B8 (3 bytes each), X8R8G8B8 with 0xFF in the unused byte, or
// A8R8G8B8 as they are.
void EncodeTexelRow(const std::uint32_t* texels, std::uint32_t width, DdsPixelFormat format, std::uint8_t* row);
