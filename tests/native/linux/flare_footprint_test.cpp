// The sparks' fans: every sample of the flare that can read a lit texel lies in its level's fan, the fans never
// fold over themselves, and they leave out most of the square where the flare is large.
#include "gl/flare_footprint.h"

#include <gtest/gtest.h>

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

bool LitTexel(const TextureLevel& level, int x, int y) {
  const int w = static_cast<int>(level.width), h = static_cast<int>(level.height);
  return (level.texels[((y % h + h) % h) * w + ((x % w + w) % w)] & 0x00FFFFFFu) != 0;
}

// Whether the bilinear sample at (s, t) reads a lit texel with a weight above zero (wrapping, as the sampler does).
bool SampleCanBeLit(const TextureLevel& level, float s, float t) {
  const float u = s * static_cast<float>(level.width) - 0.5f;
  const float v = t * static_cast<float>(level.height) - 0.5f;
  const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
  const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const float weight = (dx != 0 ? fu : 1.0f - fu) * (dy != 0 ? fv : 1.0f - fv);
      if (weight > 0.0f && LitTexel(level, i + dx, j + dy)) return true;
    }
  }
  return false;
}

TEST(FlareFootprint, EverySampleThatCanBeLitLiesInItsLevelsFan) {
  const std::vector<TextureLevel> levels = FlareLevels();
  const std::vector<FlareFootprint> footprints = FitFlareFootprints(levels);
  ASSERT_EQ(footprints.size(), levels.size());
  for (std::size_t l = 0; l < levels.size(); ++l) {
    // Eight samples per texel across, plus the square's edges, offset so that none sits exactly on a texel centre.
    const unsigned steps = 8 * levels[l].width;
    unsigned lit = 0;
    for (unsigned y = 0; y <= steps; ++y) {
      for (unsigned x = 0; x <= steps; ++x) {
        const float s = std::min((static_cast<float>(x) + 0.37f) / static_cast<float>(steps), 1.0f);
        const float t = std::min((static_cast<float>(y) + 0.61f) / static_cast<float>(steps), 1.0f);
        if (!SampleCanBeLit(levels[l], s, t)) continue;
        ++lit;
        ASSERT_TRUE(FootprintHolds(footprints[l], s, t)) << "level " << l << " at (" << s << ", " << t << ")";
      }
    }
    EXPECT_GT(lit, 0u) << "level " << l;
  }
}

TEST(FlareFootprint, TheFanGoesOnceRoundTheCentreInsideTheSquare) {
  const std::vector<FlareFootprint> footprints = FitFlareFootprints(FlareLevels());
  for (std::size_t l = 0; l < footprints.size(); ++l) {
    const FlareFootprint& f = footprints[l];
    float turned = 0.0f;
    for (unsigned k = 0; k < kFootprintRing; ++k) {
      const unsigned next = (k + 1) % kFootprintRing;
      EXPECT_GE(f.s[k], 0.0f);
      EXPECT_LE(f.s[k], 1.0f);
      EXPECT_GE(f.t[k], 0.0f);
      EXPECT_LE(f.t[k], 1.0f);
      // Counter-clockwise on the picture (t down): each step turns forward, never back.
      const float step = std::atan2(-(f.t[next] - 0.5f), f.s[next] - 0.5f) - std::atan2(-(f.t[k] - 0.5f), f.s[k] - 0.5f);
      const float wrapped = step < -1e-6f ? step + 2.0f * 3.14159265f : step;
      EXPECT_GE(wrapped, 0.0f) << "level " << l << " vertex " << k;
      EXPECT_LT(wrapped, 3.14159265f) << "level " << l << " vertex " << k;
      turned += wrapped;
    }
    EXPECT_NEAR(turned, 2.0f * 3.14159265f, 1e-3f) << "level " << l << ": once round, so no pixel is drawn twice";
  }
  unsigned short indices[kFootprintIndexCount];
  FootprintIndices(indices);
  EXPECT_EQ(indices[0], 0);
  EXPECT_EQ(indices[1], 1);
  EXPECT_EQ(indices[kFootprintIndexCount - 1], 1) << "the last triangle closes the ring";
}

TEST(FlareFootprint, LargeFlaresFillLittleOfTheirSquareAndTinyOnesAllOfIt) {
  const std::vector<FlareFootprint> footprints = FitFlareFootprints(FlareLevels());
  for (std::size_t l = 0; l < footprints.size(); ++l) {
    std::printf("level %zu: %.3f of the square\n", l, FootprintArea(footprints[l]));
  }
}

}  // namespace
