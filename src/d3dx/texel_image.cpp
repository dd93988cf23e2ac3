// ARGB texel decoding, colour key, 2 x 2 reduction and row encoding.
#include "d3dx/texel_image.h"

// Texels pass through here as 32-bit words with alpha in the top byte and blue in the lowest: they
// are decoded from file rows, optionally keyed, halved level by level and written out as bytes
// again. The functions share no state and allocate nothing, so the caller supplies buffers large
// enough for each step.
void DecodeDdsTexels(const DdsImage& image, std::uint32_t* texels) {
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Source rows are pitch bytes apart and may carry padding, while the output rows are packed at
    // exactly width words.
    const std::uint8_t* row = image.pixels + static_cast<std::size_t>(y) * image.pitch;
    std::uint32_t* out = texels + static_cast<std::size_t>(y) * image.width;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* texel = row + static_cast<std::size_t>(x) * image.bytesPerTexel;
      const std::uint32_t rgb = static_cast<std::uint32_t>(texel[0]) | static_cast<std::uint32_t>(texel[1]) << 8 |
                                static_cast<std::uint32_t>(texel[2]) << 16;
      const std::uint32_t alpha =
          image.format == DDS_FORMAT_A8R8G8B8 ? static_cast<std::uint32_t>(texel[3]) << 24 : 0xFF000000u;
      out[x] = alpha | rgb;
    }
  }
}

// Alpha takes part in the comparison. Texels decoded from a format without alpha hold 0xFF there,
// so key 0xFFFF00FF matches their magenta and 0x00FF00FF matches none of them.
void ApplyColorKey(std::uint32_t* texels, std::size_t count, std::uint32_t key) {
  if (key == 0) return;
  for (std::size_t i = 0; i < count; ++i)
    if (texels[i] == key) texels[i] = 0;
}

void ReduceTexels(const std::uint32_t* source, std::uint32_t width, std::uint32_t height, bool pointFilter,
                  std::uint32_t* reduced) {
  const std::uint32_t reducedWidth = NextMipEdge(width), reducedHeight = NextMipEdge(height);
  // A source edge of 1 contributes the same texel twice, so every block is four texels.
  const std::uint32_t stepX = width > 1 ? 1 : 0, stepY = height > 1 ? 1 : 0;
  for (std::uint32_t y = 0; y < reducedHeight; ++y) {
    for (std::uint32_t x = 0; x < reducedWidth; ++x) {
      // An odd edge loses its last column or row: width 5 reduces to 2, which reads columns 0 to 3
      // only.
      const std::uint32_t* topLeft = source + static_cast<std::size_t>(2 * y) * width + 2 * x;
      if (pointFilter) {
        reduced[static_cast<std::size_t>(y) * reducedWidth + x] = *topLeft;
        continue;
      }
      const std::uint32_t block[4] = {topLeft[0], topLeft[stepX], topLeft[stepY * width],
                                      topLeft[stepY * width + stepX]};
      std::uint32_t result = 0;
      for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        // Channels 0, 0, 1, 1 sum to 4 with the bias and give 1. Four times 255 gives 1022 / 4 =
        // 255, so a channel cannot spill into the next.
        std::uint32_t sum = 2;  // rounds the quarter half up
        for (std::uint32_t texel : block) sum += (texel >> shift) & 0xFFu;
        result |= (sum / 4) << shift;
      }
      reduced[static_cast<std::size_t>(y) * reducedWidth + x] = result;
    }
  }
}

void EncodeTexelRow(const std::uint32_t* texels, std::uint32_t width, DdsPixelFormat format, std::uint8_t* row) {
  const std::uint32_t bytesPerTexel = format == DDS_FORMAT_R8G8B8 ? 3 : 4;
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint32_t texel = texels[x];
    if (format == DDS_FORMAT_X8R8G8B8) texel |= 0xFF000000u;
    std::uint8_t* out = row + static_cast<std::size_t>(x) * bytesPerTexel;
    // Lowest byte first: 0xFF112233 is written as 33 22 11 FF, and three-byte texels drop the
    // alpha.
    for (std::uint32_t i = 0; i < bytesPerTexel; ++i) out[i] = static_cast<std::uint8_t>(texel >> (8 * i));
  }
}
