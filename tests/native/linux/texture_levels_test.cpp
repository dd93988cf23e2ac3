// The embedded textures decoded for upload: the words OpenGL receives, the mip chain, the flat sky.
#include "gl/texture_levels.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gl/embedded_files.h"

namespace {

TEST(TextureLevels, EmbeddedFilesAreTheResourceFilesOfTheWindowsBuild) {
  // 128-byte header plus 128 x 128 texels of 4, 3 and 4 bytes; the effect text is 918 bytes.
  EXPECT_EQ(kPoolFloorDdsSize, 128u + 128u * 128u * 4u);
  EXPECT_EQ(kSkyFaceDdsSize, 128u + 128u * 128u * 3u);
  EXPECT_EQ(kParticleFlareDdsSize, 128u + 128u * 128u * 4u);
  EXPECT_EQ(kWaterEffectTextSize, 918u);
  EXPECT_EQ(std::memcmp(kPoolFloorDds, "DDS ", 4), 0);
}

TEST(TextureLevels, PoolFloorDecodesToArgbWordsWithTheFullChain) {
  std::vector<TextureLevel> levels;
  std::string error;
  ASSERT_TRUE(DecodeTextureLevels(kPoolFloorDds, kPoolFloorDdsSize, &levels, &error)) << error;
  ASSERT_EQ(levels.size(), 8u);  // 128, 64, ..., 1
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_EQ(levels[i].width, 128u >> i) << "level " << i;
    EXPECT_EQ(levels[i].height, 128u >> i) << "level " << i;
    EXPECT_EQ(levels[i].texels.size(), static_cast<std::size_t>(levels[i].width) * levels[i].height);
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  // The file's first texel is the bytes blue, green, red, unused: the word is 0xFFrrggbb, which OpenGL reads back
  // as those bytes in memory (GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV).
  const unsigned char* texel = kPoolFloorDds + 128;
  const std::uint32_t expected = 0xFF000000u | texel[2] << 16 | texel[1] << 8 | texel[0];
  EXPECT_EQ(levels[0].texels[0], expected);
  // The 2 x 2 box filter: the 1 x 1 level is the picture's light blue mean, as in the Windows build's textures.
  const std::uint32_t mean = levels.back().texels[0];
  EXPECT_GT(mean & 0xFF, (mean >> 16) & 0xFF) << "blue above red";
}

TEST(TextureLevels, TheSkyIsFlatBlackAndTheFlareIsNot) {
  std::vector<TextureLevel> sky, flare;
  std::string error;
  ASSERT_TRUE(DecodeTextureLevels(kSkyFaceDds, kSkyFaceDdsSize, &sky, &error)) << error;
  ASSERT_TRUE(DecodeTextureLevels(kParticleFlareDds, kParticleFlareDdsSize, &flare, &error)) << error;
  std::uint32_t texel = 1;
  EXPECT_TRUE(IsFlatLevel(sky[0], &texel));
  EXPECT_EQ(texel, 0xFF000000u) << "R8G8B8 decodes opaque";
  EXPECT_FALSE(IsFlatLevel(flare[0], &texel));
  EXPECT_FALSE(IsFlatLevel(TextureLevel{}, &texel)) << "an empty level is no picture";
}

TEST(TextureLevels, RefusesABrokenFileWithTheParsersReason) {
  std::vector<TextureLevel> levels;
  std::string error;
  EXPECT_FALSE(DecodeTextureLevels(kPoolFloorDds, 100, &levels, &error));
  EXPECT_FALSE(error.empty());
  std::vector<unsigned char> truncated(kPoolFloorDds, kPoolFloorDds + kPoolFloorDdsSize - 1);
  error.clear();
  EXPECT_FALSE(DecodeTextureLevels(truncated.data(), truncated.size(), &levels, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
