// DDS file writer for the generated textures.
#include "dds_writer.h"

#include "d3dx/texel_image.h"

namespace {

// Stores the value lowest byte first on any host, so 124 becomes 7C 00 00 00. The vector must
// already reach offset + 3, because the indexing is unchecked.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> WriteDds(std::uint32_t width, std::uint32_t height, DdsPixelFormat format,
                                   const std::vector<std::uint32_t>& texels) {
  const std::uint32_t bytesPerTexel = format == DDS_FORMAT_R8G8B8 ? 3 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerTexel;
  // Zero filling matters: header fields not set below stay 0. A 128 x 128 R8G8B8 image takes 128 +
  // 384 * 128 = 49280 bytes.
  std::vector<std::uint8_t> bytes(kDdsHeaderBytes + rowBytes * height, 0);
  bytes[0] = 'D';
  bytes[1] = 'D';
  bytes[2] = 'S';
  bytes[3] = ' ';
  PutWord(bytes, 4, 124);               // surface description size
  PutWord(bytes, 8, 0x1 | 0x2 | 0x4 | 0x1000);  // caps, height, width, pixel format
  PutWord(bytes, 12, height);
  PutWord(bytes, 16, width);
  PutWord(bytes, 76, 32);  // pixel format size
  const bool alpha = format == DDS_FORMAT_A8R8G8B8;
  PutWord(bytes, 80, 0x40 | (alpha ? 0x1 : 0));  // RGB, alpha pixels
  PutWord(bytes, 88, bytesPerTexel * 8);
  PutWord(bytes, 92, 0x00FF0000);
  PutWord(bytes, 96, 0x0000FF00);
  PutWord(bytes, 100, 0x000000FF);
  // The mask is zero without alpha, matching the alpha flag left out at offset 80.
  PutWord(bytes, 104, alpha ? 0xFF000000u : 0);
  PutWord(bytes, 108, 0x1000);  // caps: texture
  // Rows are packed without padding, so row y starts y * rowBytes after the header; texels must
  // hold width * height words, which is not checked here.
  for (std::uint32_t y = 0; y < height; ++y)
    EncodeTexelRow(texels.data() + static_cast<std::size_t>(y) * width, width, format,
                   bytes.data() + kDdsHeaderBytes + y * rowBytes);
  return bytes;
}
