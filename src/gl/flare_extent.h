// How far from a spark's centre its flare can add to the frame: per mip level of the flare and per darkest texel
// that still counts, the half-edge of the square around the centre that holds every sample position reading such a
// texel. A spark drawn as that smaller square (the same centre, its texture coordinates scaled) adds what the whole
// sprite adds: outside it every bilinear sample reads darker texels only, which add nothing. No GL call.
#pragma once

#include <vector>

#include "gl/texture_levels.h"

constexpr unsigned kFlareExtentSteps = 64;    // darkest texels 0, 4, 8, ..., 252 levels (step 0: any texel not black)
constexpr unsigned kFlareExtentLevelStep = 4;  // levels per step

// levels.size() x kFlareExtentSteps half-edges, level by level, in units of the sprite's edge (0 to 0.5; 0 where no
// texel of the level reaches the step). Step k holds every sample that reads, with a weight above zero (bilinear,
// wrapping), a texel whose brightest channel is at least 4k levels (at least 1 for k = 0).
std::vector<float> FlareExtents(const std::vector<TextureLevel>& levels);
