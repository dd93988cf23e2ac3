// The flare's extents: for each texel, the square around the centre that holds the samples reading it, widened to the
// darkest texel of each step.
#include "gl/flare_extent.h"

#include <algorithm>
#include <cmath>

namespace {

// The brightest of a texel's red, green and blue levels (ARGB word).
unsigned Brightest(std::uint32_t texel) {
  return std::max({(texel >> 16) & 0xFFu, (texel >> 8) & 0xFFu, texel & 0xFFu});
}

// How far from the centre (0.5), in units of the edge, the samples reading texel i of n along one axis reach: a
// sample at texel coordinate u reads texels floor(u - 0.5) and the next, so texel i is read from u in (i - 0.5,
// i + 1.5); the first and the last texel are also read across the wrap, from the far edge.
float AxisReach(unsigned i, unsigned n) {
  if (i == 0 || i + 1 == n) return 0.5f;
  const float edge = static_cast<float>(n);
  const float low = (static_cast<float>(i) - 0.5f) / edge;
  const float high = (static_cast<float>(i) + 1.5f) / edge;
  return std::min(std::max(std::fabs(low - 0.5f), std::fabs(high - 0.5f)), 0.5f);
}

}  // namespace

std::vector<float> FlareExtents(const std::vector<TextureLevel>& levels) {
  std::vector<float> extents(levels.size() * kFlareExtentSteps, 0.0f);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const TextureLevel& level = levels[l];
    float* out = extents.data() + l * kFlareExtentSteps;
    for (unsigned y = 0; y < level.height; ++y) {
      for (unsigned x = 0; x < level.width; ++x) {
        const unsigned brightest = Brightest(level.texels[y * level.width + x]);
        if (brightest == 0) continue;
        const float reach = std::max(AxisReach(x, level.width), AxisReach(y, level.height));
        // Every step whose darkest texel is at most this one's brightness.
        const unsigned steps = std::min(brightest / kFlareExtentLevelStep + 1, kFlareExtentSteps);
        for (unsigned k = 0; k < steps; ++k) out[k] = std::max(out[k], reach);
      }
    }
  }
  return extents;
}
