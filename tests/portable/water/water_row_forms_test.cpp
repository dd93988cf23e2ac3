// The four-lane row kernels of the water step give bit for bit what their one-at-a-time forms give.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/random_source.h"
#include "water/refraction_table.h"
#include "water/water_optics.h"
#include "water/water_wave_row.h"

namespace {

// Uniform in [-scale, scale], from the process-wide source so that the cases are reproducible.
float Noise(float scale) { return (static_cast<float>(RandomNumber()) / kRandomMax * 2.0f - 1.0f) * scale; }

TEST(WaterRowForms, VelocityRowMatchesTheScalarRule) {
  SeedRandom(31);
  for (int trial = 0; trial < 50; ++trial) {
    float below[kPaddedRowLength], row[kPaddedRowLength], above[kPaddedRowLength];
    for (int i = 0; i < kPaddedRowLength; ++i) {
      below[i] = Noise(0.5f);
      row[i] = Noise(0.5f);
      above[i] = Noise(0.5f);
    }
    float velocities[64];
    for (int x = 0; x < 64; ++x) velocities[x] = Noise(0.02f);  // around the damping threshold
    velocities[3] = 0.01f;
    velocities[4] = -0.01f;
    float fast[64], plain[64];
    StepVelocityRow(below, row, above, velocities, fast);
    StepVelocityRowScalar(below, row, above, velocities, plain);
    for (int x = 0; x < 64; ++x) ASSERT_EQ(std::memcmp(&fast[x], &plain[x], sizeof(float)), 0) << "trial " << trial << " x " << x;
  }
}

TEST(WaterRowForms, OpticsRowMatchesTheScalarRule) {
  SeedRandom(32);
  const D3DXVECTOR3 eyes[] = {D3DXVECTOR3(0.0f, 5.0f, 0.0f), D3DXVECTOR3(80.0f, 1.0f, -90.0f),
                              D3DXVECTOR3(0.0f, -2.0f, 10.0f)};
  for (const D3DXVECTOR3& eye : eyes) {
    for (int trial = 0; trial < 30; ++trial) {
      // Rows across the whole surface, so that some vertices lie inside the bowl and most outside.
      const float z = Noise(100.0f);
      float px[64], py[64], nx[64], nz[64];
      for (int i = 0; i < 64; ++i) {
        px[i] = -100.0f + i * 3.174604f;
        py[i] = Noise(0.3f);
        nx[i] = Noise(0.4f);
        nz[i] = Noise(0.4f);
      }
      std::vector<WaterVertex> fast(64), plain(64);
      ShadeWaterRow(SharedRefractionTable(), 0.005f, px, py, z, nx, nz, eye, fast.data(), 64);
      ShadeWaterRowScalar(SharedRefractionTable(), 0.005f, px, py, z, nx, nz, eye, plain.data(), 64);
      for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(std::memcmp(&fast[i], &plain[i], sizeof(WaterVertex)), 0)
            << "trial " << trial << " vertex " << i << ": u " << fast[i].u << " vs " << plain[i].u;
      }
    }
  }
}

}  // namespace
