// The water mesh's 36-byte vertex and its flexible vertex format.
#pragma once

#include <cstdint>

// Position, normal, diffuse, one texture coordinate set: D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1.
constexpr std::uint32_t kWaterVertexFormat = 0x152;

struct WaterVertex {
  float x, y, z;     // world x, height, world z
  float nx, ny, nz;  // unit normal
  std::uint32_t diffuse;  // ARGB: alpha = reflection weight, red, green and blue 0
  float u, v;        // coordinates into the bottom texture, refracted near the centre
};

static_assert(sizeof(WaterVertex) == 36, "the device reads 36-byte vertices");
constexpr std::uint32_t kWaterVertexSize = sizeof(WaterVertex);
