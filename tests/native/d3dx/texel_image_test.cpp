// Texel decoding, colour key, the 2 x 2 mip reduction and row encoding.
#include <vector>

#include <gtest/gtest.h>

#include "d3dx/texel_image.h"

namespace {

TEST(TexelImageTest, DecodesEachFormatWithOpaqueAlphaWhereTheFileHasNone) {
  // One texel per format: bytes blue 0x11, green 0x22, red 0x33, fourth byte 0x44.
  const std::uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  // The fourth byte tells the formats apart: R8G8B8 has none and X8R8G8B8 ignores it, so both
  // decode to alpha 0xFF, while A8R8G8B8 keeps 0x44.
  struct Case {
    DdsPixelFormat format;
    std::uint32_t bytesPerTexel;
    std::uint32_t expected;
  } cases[] = {
      {DDS_FORMAT_R8G8B8, 3, 0xFF332211u},
      {DDS_FORMAT_X8R8G8B8, 4, 0xFF332211u},
      {DDS_FORMAT_A8R8G8B8, 4, 0x44332211u},
  };
  for (const Case& c : cases) {
    DdsImage image;
    image.width = 1;
    image.height = 1;
    image.pitch = c.bytesPerTexel;
    image.bytesPerTexel = c.bytesPerTexel;
    image.format = c.format;
    // The image only points at the bytes, so the array has to outlive the decode call.
    image.pixels = bytes;
    std::uint32_t texel = 0;
    DecodeDdsTexels(image, &texel);
    EXPECT_EQ(c.expected, texel) << "format " << c.format;
  }
}

TEST(TexelImageTest, DecodeSkipsThePaddingOfEachRow) {
  // 2 x 2 R8G8B8 with a pitch of 8 bytes (2 bytes of padding per row).
  const std::uint8_t bytes[16] = {1, 0, 0, 2, 0, 0, 0xEE, 0xEE, 3, 0, 0, 4, 0, 0, 0xEE, 0xEE};
  DdsImage image;
  image.width = 2;
  image.height = 2;
  // The second row starts at byte 8, not at 2 * 3 = 6. A decoder that ignored the pitch would read
  // bytes 6 to 8 for the third texel and return 0xFF03EEEE.
  image.pitch = 8;
  image.bytesPerTexel = 3;
  image.format = DDS_FORMAT_R8G8B8;
  image.pixels = bytes;
  std::uint32_t texels[4] = {};
  DecodeDdsTexels(image, texels);
  EXPECT_EQ(0xFF000001u, texels[0]);
  EXPECT_EQ(0xFF000002u, texels[1]);
  EXPECT_EQ(0xFF000003u, texels[2]);
  EXPECT_EQ(0xFF000004u, texels[3]);
}

TEST(TexelImageTest, BoxReductionAveragesEachChannelOfTwoByTwoBlocks) {
  // 4 x 2: the left block's red averages 0, 1, 2, 3 -> 1.5 rounds to 2; its alpha 255 stays.
  const std::uint32_t source[8] = {0xFF000000, 0xFF010000, 0xFF0000FF, 0x00000000,
                                   0xFF020000, 0xFF030000, 0xFF0000FF, 0x00000000};
  std::uint32_t reduced[2] = {};
  // The flag chooses the filter: false averages with rounding, true takes one texel of the block.
  ReduceTexels(source, 4, 2, false, reduced);
  EXPECT_EQ(0xFF020000u, reduced[0]);
  EXPECT_EQ(0x80000080u, reduced[1]) << "(255 + 255 + 0 + 0 + 2) / 4 = 128 for alpha and blue";
  ReduceTexels(source, 4, 2, true, reduced);
  EXPECT_EQ(0xFF000000u, reduced[0]) << "point filter: top-left texel";
  EXPECT_EQ(0xFF0000FFu, reduced[1]);
}

TEST(TexelImageTest, ReductionOfAOneTexelWideImageAveragesPairs) {
  const std::uint32_t column[4] = {0x00000010, 0x00000020, 0x000000FF, 0x000000FF};
  std::uint32_t reduced[2] = {};
  // With no second column, the single one counts twice: (16 + 16 + 32 + 32 + 2) / 4 = 24, or 0x18.
  ReduceTexels(column, 1, 4, false, reduced);
  EXPECT_EQ(0x00000018u, reduced[0]);
  EXPECT_EQ(0x000000FFu, reduced[1]);
  std::uint32_t last = 0;
  // Feeds the previous result back in, as a mip chain does: (24 + 24 + 255 + 255 + 2) / 4 = 140.
  ReduceTexels(reduced, 1, 2, false, &last);
  EXPECT_EQ((0x18u + 0x18u + 0xFFu + 0xFFu + 2u) / 4u, last);
  EXPECT_EQ(1u, NextMipEdge(1));
  // Edges halve rounding down but never drop below 1, so a long narrow image keeps a valid width
  // while its height still shrinks.
  EXPECT_EQ(1u, NextMipEdge(3));
}

TEST(TexelImageTest, ColorKeyClearsExactMatchesOnly) {
  std::uint32_t texels[3] = {0xFF000000, 0x00000000, 0xFF000001};
  // The key is compared with the whole texel including alpha, so opaque black is cleared while a
  // blue of 1 is enough to keep a texel.
  ApplyColorKey(texels, 3, 0xFF000000);
  EXPECT_EQ(0u, texels[0]);
  EXPECT_EQ(0xFF000001u, texels[2]);
  texels[0] = 0xFF000000;
  ApplyColorKey(texels, 3, 0);
  EXPECT_EQ(0xFF000000u, texels[0]) << "key 0 means none";
}

TEST(TexelImageTest, EncodesRowsInEachFormat) {
  const std::uint32_t texels[2] = {0x12345678, 0x00ABCDEF};
  std::uint8_t row[8] = {};
  // Writes 2 * 3 = 6 bytes, blue first. The last two bytes of the row are expected to keep their
  // 0, which shows that nothing is written past the texels.
  EncodeTexelRow(texels, 2, DDS_FORMAT_R8G8B8, row);
  EXPECT_EQ(std::vector<std::uint8_t>({0x78, 0x56, 0x34, 0xEF, 0xCD, 0xAB, 0, 0}),
            std::vector<std::uint8_t>(row, row + 8));
  // The unused byte is written as 0xFF whatever the texel's alpha, here 0x12 and 0x00.
  EncodeTexelRow(texels, 2, DDS_FORMAT_X8R8G8B8, row);
  EXPECT_EQ(std::vector<std::uint8_t>({0x78, 0x56, 0x34, 0xFF, 0xEF, 0xCD, 0xAB, 0xFF}),
            std::vector<std::uint8_t>(row, row + 8));
  EncodeTexelRow(texels, 2, DDS_FORMAT_A8R8G8B8, row);
  // Alpha is the fourth byte of each texel, at offsets 3 and 7, and this format stores it
  // unchanged.
  EXPECT_EQ(0x12, row[3]);
  EXPECT_EQ(0x00, row[7]);
}

}  // namespace
