// Fuzz driver of the DDS parser: whatever the bytes, parsing stays inside them, and an accepted file's texels
// decode and reduce to a full mip chain without leaving their buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3dx/dds_parser.h"
#include "d3dx/texel_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private copy of exactly size bytes, so that the sanitizer catches a read one past the end.
  std::vector<std::uint8_t> file(data, data + size);
  DdsImage image;
  const DdsError error = ParseDds(file.data(), file.size(), &image);
  if (DdsErrorText(error) == nullptr) __builtin_trap();
  if (error != DDS_OK) {
    if (DdsErrorResult(error) >= 0) __builtin_trap();  // a refusal is a failure code
    return 0;
  }
  std::vector<std::uint32_t> level(static_cast<std::size_t>(image.width) * image.height);
  DecodeDdsTexels(image, level.data());
  std::uint32_t width = image.width, height = image.height;
  while (width > 1 || height > 1) {
    std::vector<std::uint32_t> next(static_cast<std::size_t>(NextMipEdge(width)) * NextMipEdge(height));
    ReduceTexels(level.data(), width, height, false, next.data());
    level.swap(next);
    width = NextMipEdge(width);
    height = NextMipEdge(height);
  }
  return 0;
}
