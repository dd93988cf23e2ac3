// Reading of DDS files: the whole 128-byte header is checked against itself and the data length before any pixel
// is touched. Portable; the Windows texture creator builds on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result_codes.h"

constexpr std::size_t kDdsHeaderBytes = 128;  // "DDS " and the 124-byte surface description
// Largest edge accepted, in texels (the largest texture edge devices of this kind offer).
constexpr std::uint32_t kDdsMaxEdge = 4096;

// Pixel formats the layer loads, numbered as the device's D3DFORMAT values.
enum DdsPixelFormat : std::uint32_t {
  DDS_FORMAT_R8G8B8 = 20,    // 3 bytes per texel: blue, green, red
  DDS_FORMAT_A8R8G8B8 = 21,  // 4 bytes: blue, green, red, alpha
  DDS_FORMAT_X8R8G8B8 = 22,  // 4 bytes: blue, green, red, unused
};

// Why a file was refused; DDS_OK when it was not.
enum DdsError : std::uint32_t {
  DDS_OK = 0,
  DDS_ERROR_TOO_SHORT,            // fewer than 128 bytes
  DDS_ERROR_BAD_MAGIC,            // does not start with "DDS "
  DDS_ERROR_BAD_HEADER_SIZE,      // surface description not 124 bytes or pixel format not 32 bytes
  DDS_ERROR_MISSING_FLAGS,        // caps, height, width or pixel format flag absent
  DDS_ERROR_BAD_DIMENSIONS,       // width or height 0 or above kDdsMaxEdge
  DDS_ERROR_BAD_MIP_COUNT,        // more mip levels than the full chain has
  DDS_ERROR_UNSUPPORTED_FORMAT,   // compressed, palettised, luminance, cube, volume, other bit counts or masks
  DDS_ERROR_BAD_PITCH,            // pitch smaller than a row of texels
  DDS_ERROR_TRUNCATED_PIXELS,     // the rows of the top level run past the end of the data
  DDS_ERROR_COUNT
};

// The top level of a parsed file. pixels points into the caller's buffer: rows of `pitch` bytes, `height` of them;
// each row holds width * bytesPerTexel bytes of texels.
struct DdsImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pitch = 0;
  std::uint32_t bytesPerTexel = 0;
  DdsPixelFormat format = DDS_FORMAT_X8R8G8B8;
  std::uint32_t mipLevels = 1;  // as the file states (1 when it has no mip count); only the top level is read
  const std::uint8_t* pixels = nullptr;
};

// Parses the file's header; on DDS_OK fills image. Never reads outside data[0, size).
DdsError ParseDds(const void* data, std::size_t size, DdsImage* image);

// D3DXERR_UNSUPPORTEDFORMAT for a format the layer does not load, D3DXERR_INVALIDDATA for any other refusal, S_OK.
HRESULT DdsErrorResult(DdsError error);
// One line of English for the error ("bad magic", ...).
const char* DdsErrorText(DdsError error);

// Number of levels from width x height down to 1 x 1 (8 for 128 x 128).
std::uint32_t FullMipChainLength(std::uint32_t width, std::uint32_t height);
