// The optics of one water vertex: reflection weight from the refraction table and refracted bottom coordinates.
#pragma once

#include <cmath>

#include "d3dx/d3dx_math.h"
#include "water/refraction_table.h"
#include "water/water_vertex.h"

// The bottom seen through the water: a bowl, the sphere of radius 55 around (0, 20, 0).
constexpr float kBowlCentreHeight = 20.0f;
constexpr float kBowlRadiusSquared = 3025.0f;

// Scales (x, y, z) to unit length; a zero vector stays zero.
inline void NormaliseInPlace(float& x, float& y, float& z) {
  const float lengthSquared = x * x + y * y + z * z;
  if (lengthSquared > 0.0f) {
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    x *= inverse;
    y *= inverse;
    z *= inverse;
  }
}

// Writes the vertex at world position (px, py, pz) with unit normal (nx, ny, nz) as seen from eye. table points at
// entry 0 of the refraction table (negative indices valid); invSize is 1 / the surface's edge length.
inline void ShadeWaterVertex(const RefractionEntry* table, float invSize, float px, float py, float pz, float nx,
                             float ny, float nz, const D3DXVECTOR3& eye, WaterVertex* out) {
  float ex = eye.x - px;
  float ey = eye.y - py;
  float ez = eye.z - pz;
  NormaliseInPlace(ex, ey, ez);

  // Truncation toward zero: anything below 1/255 (edge-on or from below) takes entry 0 or a copy of it. The clamp
  // to -256..255 changes no finite result; it keeps a non-finite one (a corrupted field) inside the table.
  float scaled = 255.0f * (ex * nx + ey * ny + ez * nz);
  scaled = scaled > -256.0f ? scaled : -256.0f;
  scaled = scaled < 255.0f ? scaled : 255.0f;
  const int index = static_cast<int>(scaled);
  const RefractionEntry& entry = table[index];

  // Refracted ray, pointing into the water.
  const float tx = entry.rayScale * (entry.normalWeight * nx + ex);
  const float ty = entry.rayScale * (entry.normalWeight * ny + ey);
  const float tz = entry.rayScale * (entry.normalWeight * nz + ez);

  const float qx = px;
  const float qy = py - kBowlCentreHeight;
  const float qz = pz;
  const float k = qx * qx + qy * qy + qz * qz - kBowlRadiusSquared;
  float u;
  float v;
  if (k < 0.0f) {
    // Inside the bowl: follow the ray to the sphere (the positive root of t^2 + B t + k = 0).
    const float b = 2.0f * (qx * tx + qy * ty + qz * tz);
    const float t = (std::sqrt(b * b - 4.0f * k) - b) / 2.0f;
    u = (px + t * tx) * invSize + 0.5f;
    v = (pz + t * tz) * invSize + 0.5f;
  } else {
    u = px * invSize + 0.5f;
    v = pz * invSize + 0.5f;
  }

  out->x = px;
  out->y = py;
  out->z = pz;
  out->nx = nx;
  out->ny = ny;
  out->nz = nz;
  out->diffuse = entry.alpha;
  out->u = u;
  out->v = v;
}

// The same optics for one grid row: count vertices (four lanes at a time where SSE is available; a multiple of 4) at x positions px[i], heights py[i] and the
// row's z, with normals normalise(nxRaw[i], 1, nzRaw[i]). Writes out[0..count-1] exactly as ShadeWaterVertex would.
void ShadeWaterRow(const RefractionEntry* table, float invSize, const float* px, const float* py, float pz,
                   const float* nxRaw, const float* nzRaw, const D3DXVECTOR3& eye, WaterVertex* out, int count);
// The same, one vertex after another (what ShadeWaterRow does where SSE is not available).
void ShadeWaterRowScalar(const RefractionEntry* table, float invSize, const float* px, const float* py, float pz,
                         const float* nxRaw, const float* nzRaw, const D3DXVECTOR3& eye, WaterVertex* out,
                         int count);
