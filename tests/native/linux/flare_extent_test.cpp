// The flare's extents: every sample that can read a texel of a step's brightness lies within that step's square, and
// the squares follow the flare's picture (its rays reach the sprite's edge, its bright core does not).
#include "gl/flare_extent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gl/embedded_files.h"

namespace {

std::vector<TextureLevel> FlareLevels() {
  std::vector<TextureLevel> levels;
  std::string error;
  EXPECT_TRUE(DecodeTextureLevels(kParticleFlareDds, kParticleFlareDdsSize, &levels, &error)) << error;
  return levels;
}

unsigned Brightest(const TextureLevel& level, int x, int y) {
  const int w = static_cast<int>(level.width), h = static_cast<int>(level.height);
  const std::uint32_t texel = level.texels[((y % h + h) % h) * w + ((x % w + w) % w)];
  return std::max({(texel >> 16) & 0xFFu, (texel >> 8) & 0xFFu, texel & 0xFFu});
}

// The brightest texel that the bilinear sample at (s, t) reads with a weight above zero (wrapping, as the sampler).
unsigned BrightestRead(const TextureLevel& level, float s, float t) {
  const float u = s * static_cast<float>(level.width) - 0.5f;
  const float v = t * static_cast<float>(level.height) - 0.5f;
  const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
  const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
  unsigned brightest = 0;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const float weight = (dx != 0 ? fu : 1.0f - fu) * (dy != 0 ? fv : 1.0f - fv);
      if (weight > 0.0f) brightest = std::max(brightest, Brightest(level, i + dx, j + dy));
    }
  }
  return brightest;
}

TEST(FlareExtent, EverySampleReadingAStepsTexelsLiesWithinItsSquare) {
  const std::vector<TextureLevel> levels = FlareLevels();
  const std::vector<float> extents = FlareExtents(levels);
  ASSERT_EQ(extents.size(), levels.size() * kFlareExtentSteps);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    // Eight samples per texel across and the square's edges, none exactly on a texel centre.
    const unsigned samples = 8 * levels[l].width;
    for (unsigned y = 0; y <= samples; ++y) {
      for (unsigned x = 0; x <= samples; ++x) {
        const float s = std::min((static_cast<float>(x) + 0.37f) / static_cast<float>(samples), 1.0f);
        const float t = std::min((static_cast<float>(y) + 0.61f) / static_cast<float>(samples), 1.0f);
        const unsigned read = BrightestRead(levels[l], s, t);
        if (read == 0) continue;
        const float reach = std::max(std::fabs(s - 0.5f), std::fabs(t - 0.5f));
        // Every step whose darkest texel this sample reads.
        for (unsigned k = 0; k < kFlareExtentSteps && (k == 0 || read >= k * kFlareExtentLevelStep); ++k) {
          ASSERT_LE(reach, extents[l * kFlareExtentSteps + k] + 1e-6f)
              << "level " << l << " step " << k << " at (" << s << ", " << t << ") reading " << read;
        }
      }
    }
  }
}

TEST(FlareExtent, TheRaysReachTheEdgeAndTheCoreStaysInTheMiddle) {
  const std::vector<float> extents = FlareExtents(FlareLevels());
  ASSERT_EQ(extents.size(), 8u * kFlareExtentSteps);
  for (unsigned l = 0; l < 8; ++l) {
    SCOPED_TRACE(testing::Message() << "l = " << l);
    const float* level = extents.data() + l * kFlareExtentSteps;
    EXPECT_GE(level[0], 0.49f) << "level " << l << ": the faint rays run to the sprite's edge";
    for (unsigned k = 1; k < kFlareExtentSteps; ++k) EXPECT_LE(level[k], level[k - 1]) << "level " << l;
    if (testing::Test::HasFailure()) break;  // the first failing l is enough
  }
  // At the top level only the core is as bright as 128 levels: about a third of the sprite across.
  EXPECT_LT(extents[128 / kFlareExtentLevelStep], 0.2f);
  EXPECT_GT(extents[128 / kFlareExtentLevelStep], 0.1f);
  // The 2 x 2 and 1 x 1 levels hold no texel as bright as 16 levels.
  EXPECT_EQ(extents[7 * kFlareExtentSteps + 4], 0.0f);
}

}  // namespace
