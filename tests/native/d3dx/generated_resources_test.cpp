// The committed resources: regenerating the textures gives the committed bytes, the textures show what they should,
// and the water effect's text is byte-exact in shape (918 bytes, 44 lines each ending in one line feed).
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "d3dx/dds_parser.h"
#include "d3dx/texel_image.h"
#include "resource_files.h"
#include "texture_generator.h"

namespace {

// Gives one 32-bit value per texel, row by row, so texel (x, y) is at y * width + x. A file that
// does not parse gives an empty vector, which the callers' size checks catch before they index.
// The width is widened first, so that the product is computed in size_t.
std::vector<std::uint32_t> Texels(const std::vector<std::uint8_t>& file) {
  DdsImage image;
  if (ParseDds(file.data(), file.size(), &image) != DDS_OK) return {};
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(image.width) * image.height);
  DecodeDdsTexels(image, texels.data());
  return texels;
}

// Shift 16 gives red, 8 green and 0 blue; for 0x00A0B0C0, shift 8 gives 0xB0.
std::uint32_t Channel(std::uint32_t texel, unsigned shift) { return (texel >> shift) & 0xFF; }

TEST(GeneratedResourcesTest, RegeneratingGivesTheCommittedBytes) {
  for (const GeneratedTexture& texture : kGeneratedTextures) {
    const std::vector<std::uint8_t> committed = ReadResourceFile(texture.fileName);
    // Separates a file that is missing or unreadable from one whose bytes are merely out of date.
    ASSERT_FALSE(committed.empty()) << texture.fileName;
    // Compares length and bytes at once, so the generators have to be deterministic. As an EXPECT
    // it lets the remaining textures be checked as well.
    EXPECT_TRUE(texture.generate() == committed)
        << texture.fileName << " differs from the generator's output: run the target regenerate_resources";
  }
}

TEST(GeneratedResourcesTest, PoolFloorIsMottledLightBlueAndTiles) {
  const std::vector<std::uint32_t> texels = Texels(ReadResourceFile("pool_floor.dds"));
  ASSERT_EQ(128u * 128u, texels.size());
  // Both start at the opposite end of the range, so the first texel replaces them.
  std::uint32_t darkest = 255, brightest = 0;
  for (std::uint32_t texel : texels) {
    const std::uint32_t red = Channel(texel, 16), green = Channel(texel, 8), blue = Channel(texel, 0);
    ASSERT_TRUE(blue > green && green > red && red >= 100) << std::hex << texel;
    darkest = std::min(darkest, blue);
    brightest = std::max(brightest, blue);
  }
  // The unsigned difference cannot wrap: the loop has seen at least one texel, so brightest is not
  // below darkest.
  EXPECT_GE(brightest - darkest, 20u) << "mottled, not flat";
  // Seamless tiling: the step across the wrap is no larger than the largest step inside.
  std::uint32_t largestInside = 0, largestAcross = 0;
  for (std::uint32_t y = 0; y < 128; ++y) {
    // Stops one short of the edge, so that the last texel of a row is not paired with the first of
    // the next.
    for (std::uint32_t x = 0; x + 1 < 128; ++x) {
      const std::uint32_t a = Channel(texels[y * 128 + x], 0), b = Channel(texels[y * 128 + x + 1], 0);
      // Takes the larger minus the smaller, because an unsigned 10 - 13 would wrap to a huge step.
      largestInside = std::max(largestInside, a > b ? a - b : b - a);
    }
    // When the texture repeats sideways, column 127 is drawn next to column 0 of the same row.
    const std::uint32_t a = Channel(texels[y * 128 + 127], 0), b = Channel(texels[y * 128], 0);
    largestAcross = std::max(largestAcross, a > b ? a - b : b - a);
  }
  EXPECT_LE(largestAcross, largestInside);
}

TEST(GeneratedResourcesTest, SkyFaceIsAllBlack) {
  const std::vector<std::uint8_t> file = ReadResourceFile("sky_face.dds");
  // A header of 128 bytes and three bytes for each of 16384 texels make 49280 bytes. The check
  // also keeps begin() + 128 within the file.
  ASSERT_EQ(128u + 128u * 128u * 3u, file.size());
  EXPECT_TRUE(std::all_of(file.begin() + 128, file.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(GeneratedResourcesTest, FlareIsAWhiteStarOnBlack) {
  const std::vector<std::uint32_t> texels = Texels(ReadResourceFile("particle_flare.dds"));
  ASSERT_EQ(128u * 128u, texels.size());
  // Reads red alone, which stands for the brightness because the loop below requires all three
  // channels to be equal.
  auto level = [&](std::uint32_t x, std::uint32_t y) { return Channel(texels[y * 128 + x], 16); };
  for (std::uint32_t texel : texels)
    ASSERT_TRUE(Channel(texel, 16) == Channel(texel, 8) && Channel(texel, 8) == Channel(texel, 0)) << "grey";
  EXPECT_EQ(255u, level(64, 64)) << "white centre";
  for (std::uint32_t i = 0; i < 128; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_EQ(0u, level(i, 0)) << "top edge black at " << i;
    EXPECT_EQ(0u, level(i, 127)) << "bottom edge black at " << i;
    EXPECT_EQ(0u, level(0, i)) << "left edge black at " << i;
    EXPECT_EQ(0u, level(127, i)) << "right edge black at " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  // Star-shaped: at 40 texels from the centre the rays on the axes and diagonals are lit, the gaps between dark.
  EXPECT_GT(level(64 + 40, 64), 40u) << "ray along +x";
  EXPECT_GT(level(64, 64 - 40), 40u) << "ray along -y";
  // 28 steps on both axes is a distance of about 39.6, comparable to the 40 on the axes.
  EXPECT_GT(level(64 + 28, 64 + 28), 20u) << "diagonal ray";
  // (37, 15) is about 39.9 from the centre at an angle of about 22 degrees, midway between the
  // axis and the diagonal.
  EXPECT_EQ(0u, level(64 + 37, 64 + 15)) << "between rays";
}

TEST(GeneratedResourcesTest, WaterEffectTextIs918BytesIn44Lines) {
  const std::vector<std::uint8_t> text = ReadResourceFile("water_effect.fx");
  ASSERT_EQ(918u, text.size());
  // With the last byte also a line feed, 44 feeds mean exactly 44 complete lines.
  EXPECT_EQ(44, std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ('\n', text.back());
  // Also rules out carriage returns, so a checkout that converts line endings fails here.
  EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](std::uint8_t c) { return c < 0x20 && c != '\n'; }))
      << "no control characters but the line feeds";
  // Thirteen characters of the first declaration, its line feed and the first letter of the second
  // line.
  const std::string start(text.begin(), text.begin() + 15);
  EXPECT_EQ("matrix matDD;\nm", start);
}

}  // namespace
