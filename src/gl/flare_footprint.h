// The part of a spark's square that its flare can light, per mip level: a fan of triangles around the square's
// centre, fitted to the texels of the level that are not black. A spark drawn over only its fan's pixels adds what
// the whole sprite would add: outside the fan every bilinear sample of the level reads black texels only. No GL call.
#pragma once

#include <vector>

#include "gl/texture_levels.h"

// The fan's outer vertices, counter-clockwise on the picture (angle measured from +s toward -t, rows down): for
// each of the 8 spokes at multiples of 45 degrees (the flare's rays and the square's corners), one vertex before the
// spoke, one on it and one after it, then one halfway to the next spoke.
constexpr unsigned kFootprintSpokes = 8;
constexpr unsigned kFootprintRing = 4 * kFootprintSpokes;  // 32 outer vertices
// Triangles (centre, ring k, ring k + 1) in index order: vertex 0 is the centre, 1 to kFootprintRing the ring.
constexpr unsigned kFootprintIndexCount = 3 * kFootprintRing;

struct FlareFootprint {
  // Texture coordinates (s right, t down, the square [0, 1] x [0, 1], the centre at (0.5, 0.5)) of the ring.
  float s[kFootprintRing] = {};
  float t[kFootprintRing] = {};
};

// One fan per level, each holding every sample position of its level that can read a texel whose colour is not
// black (bilinear filtering, wrapping), within the square; the ring's angles strictly increase, so the triangles
// never overlap (an overlap would add a spark twice).
std::vector<FlareFootprint> FitFlareFootprints(const std::vector<TextureLevel>& levels);

// The fan's triangle indices (kFootprintIndexCount of them), for an index buffer.
void FootprintIndices(unsigned short* indices);

// The share of the square the fan covers, 0 to 1.
float FootprintArea(const FlareFootprint& footprint);

// Whether the point (s, t) lies in the fan (edges included).
bool FootprintHolds(const FlareFootprint& footprint, float s, float t);
