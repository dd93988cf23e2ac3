// The per-vertex optics: the reflection weight's table look-up and the refracted coordinates into the bowl.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "water/refraction_table.h"
#include "water/water_optics.h"

namespace {

// Checks the shading of a single water vertex: a reflection weight in diffuse and texture
// coordinates for what is seen through the surface. The cosine between normal and eye direction
// picks an entry of the shared table, which supplies the weight and bends the ray. Inside the bowl
// the coordinates come from where that ray meets a sphere, outside it from the vertex's own x and
// z. Expected values come from a separate ray trace in double precision, and the row form is held
// to the single-vertex result.
constexpr float kInvSize = 1.0f / 200.0f;

// Shades one vertex with the shared table and a surface size of 200, starting from a zeroed
// vertex.
WaterVertex Shade(float px, float py, float pz, float nx, float ny, float nz, D3DXVECTOR3 eye) {
  WaterVertex vertex{};
  ShadeWaterVertex(SharedRefractionTable(), kInvSize, px, py, pz, nx, ny, nz, eye, &vertex);
  return vertex;
}

TEST(WaterOptics, GrazingOrUndersideViewsTakeEntryZero) {
  // The index is the cosine times 255, cut to a whole number. At (1000, 3, 0) the cosine is about
  // 0.003, and 0.003 * 255 = 0.77 gives 0. The views from behind the surface give negative
  // indices, which read copies of entry 0.
  const struct {
    const char* what;
    D3DXVECTOR3 eye;
    float nx, ny, nz;
  } cases[] = {
      {"eye below the plane", D3DXVECTOR3(0.0f, -10.0f, 0.0f), 0.0f, 1.0f, 0.0f},
      {"eye exactly edge-on", D3DXVECTOR3(300.0f, 0.0f, 0.0f), 0.0f, 1.0f, 0.0f},
      {"cosine below 1/255", D3DXVECTOR3(1000.0f, 3.0f, 0.0f), 0.0f, 1.0f, 0.0f},
      {"normal tilted away from the eye", D3DXVECTOR3(0.0f, 5.0f, 50.0f), 0.0f, 0.0f, -1.0f},
  };
  for (const auto& c : cases) {
    const WaterVertex vertex = Shade(0.0f, 0.0f, 0.0f, c.nx, c.ny, c.nz, c.eye);
    EXPECT_EQ(vertex.diffuse, 253u << 24) << c.what;
  }
  EXPECT_EQ(Shade(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, D3DXVECTOR3(0.0f, 5.0f, 0.0f)).diffuse, 0u)
      << "seen from straight above: entry 255, no reflection";
}

TEST(WaterOptics, OutsideTheBowlCoordinatesFollowThePosition) {
  const D3DXVECTOR3 eye(0.0f, 5.0f, 0.0f);
  // These points lie outside the circle of radius sqrt(55 * 55 - 20 * 20), about 51.2, in which
  // the sphere cuts the plane y = 0. There the coordinate is position / 200 + 0.5: 60 gives 0.8
  // and -20 gives 0.4.
  const struct {
    float x, z, u, v;
  } cases[] = {{100.0f, 100.0f, 1.0f, 1.0f}, {-100.0f, -100.0f, 0.0f, 0.0f}, {60.0f, -20.0f, 0.8f, 0.4f}};
  for (const auto& c : cases) {
    const WaterVertex vertex = Shade(c.x, 0.0f, c.z, 0.0f, 1.0f, 0.0f, eye);
    EXPECT_FLOAT_EQ(vertex.u, c.u) << "at (" << c.x << ", " << c.z << ")";
    EXPECT_FLOAT_EQ(vertex.v, c.v) << "at (" << c.x << ", " << c.z << ")";
    EXPECT_EQ(vertex.x, c.x);
    EXPECT_EQ(vertex.z, c.z);
  }
}

TEST(WaterOptics, InsideTheBowlTheRefractedRayMeetsTheSphere) {
  // Independent double-precision ray trace: Snell's law at the normal, then the sphere of radius 55 about (0, 20, 0).
  const D3DXVECTOR3 eye(0.0f, 5.0f, 0.0f);
  const struct {
    float x, y, z, nx, ny, nz;
  } cases[] = {
      {20.0f, 0.0f, 10.0f, 0.0f, 1.0f, 0.0f},
      {-35.0f, 0.1f, 25.0f, 0.1f, 0.99f, -0.0995f},
      {0.0f, 0.0f, -45.0f, 0.0f, 1.0f, 0.0f},
      {10.0f, -0.05f, 0.0f, 0.0f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    // The normal and the eye direction must both be unit length for their dot product below to be
    // a cosine.
    double n[3] = {c.nx, c.ny, c.nz};
    const double nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& value : n) value /= nLength;
    double e[3] = {eye.x - c.x, eye.y - c.y, eye.z - c.z};
    const double eLength = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    for (double& value : e) value /= eLength;
    // The table quantises the cosine to whole 1/255 steps of the index (i / 256 in the table); do the same.
    const double cosine = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
    // For the case at x = 10 the cosine is about 0.4508; times 255 that is 114.9, so the index is
    // 114 and the table's cosine 114 / 256 = 0.4453.
    const double tableCos = std::floor(255.0 * cosine) / 256.0;
    const double ratio = 0.7501876;
    const double sinT = std::sqrt(1.0 - tableCos * tableCos) * ratio;
    const double weight = std::sqrt(1.0 - sinT * sinT) / ratio - tableCos;
    double t[3];
    // The refracted direction combines the normal and the direction to the eye; the minus sign
    // turns it away from the eye, down into the water.
    for (int i = 0; i < 3; ++i) t[i] = -ratio * (weight * n[i] + e[i]);
    const double q[3] = {c.x, c.y - 20.0, c.z};
    const double b = 2.0 * (q[0] * t[0] + q[1] * t[1] + q[2] * t[2]);
    // 3025 is 55 squared, so k is negative exactly when the vertex is inside the sphere. At (20,
    // 0, 10) it is 400 + 400 + 100 - 3025 = -2125.
    const double k = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - 3025.0;
    ASSERT_LT(k, 0.0) << "case inside the bowl";
    // Solves s * s + b * s + k = 0, whose leading factor is 1 for a unit direction. With k
    // negative the roots have opposite signs, and this is the positive one, the hit ahead along
    // the ray.
    const double along = (std::sqrt(b * b - 4.0 * k) - b) / 2.0;
    const double hit[3] = {c.x + along * t[0], c.y + along * t[1], c.z + along * t[2]};
    const double hitRadius = std::sqrt(hit[0] * hit[0] + (hit[1] - 20.0) * (hit[1] - 20.0) + hit[2] * hit[2]);
    // The ray is unit length only for the exact cosine; with the table's quantised one the hit is close to the bowl.
    ASSERT_NEAR(hitRadius, 55.0, 0.1) << "the reference hit lies on the bowl";
    ASSERT_LT(hit[1], c.y) << "the refracted ray goes down into the water";

    const WaterVertex vertex = Shade(c.x, c.y, c.z, static_cast<float>(n[0]), static_cast<float>(n[1]),
                                     static_cast<float>(n[2]), eye);
    EXPECT_NEAR(vertex.u, hit[0] / 200.0 + 0.5, 1e-4) << "at (" << c.x << ", " << c.z << ")";
    EXPECT_NEAR(vertex.v, hit[2] / 200.0 + 0.5, 1e-4) << "at (" << c.x << ", " << c.z << ")";
    // Guards against a case too weak to tell refraction from the plain formula; the two have to
    // differ by more than 1e-3 in total.
    EXPECT_GT(std::fabs(vertex.u - (c.x / 200.0f + 0.5f)) + std::fabs(vertex.v - (c.z / 200.0f + 0.5f)), 1e-3)
        << "refraction moved the coordinates away from the plain projection";
  }
}

TEST(WaterOptics, NonFiniteNormalsStayInsideTheTable) {
  // A corrupted field (a NaN height) must not index outside the table: it takes entry 0.
  const float nan = std::nanf("");
  // A NaN normal makes the cosine NaN, and every ordered comparison with NaN is false, so the
  // range check must be one that NaN fails into entry 0.
  EXPECT_EQ(Shade(0.0f, 0.0f, 0.0f, nan, nan, nan, D3DXVECTOR3(0.0f, 5.0f, 0.0f)).diffuse, 253u << 24);
  WaterVertex row[4];
  const float px[4] = {0.0f, 1.0f, 2.0f, 3.0f}, py[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Bad and good normals alternate, so a NaN in one element must not spread to the next. The row
  // form takes no y component; zero nx and nz stand for the upright normal passed to the single
  // form below.
  const float nx[4] = {nan, 0.0f, nan, 0.0f}, nz[4] = {0.0f, 0.0f, nan, 0.0f};
  ShadeWaterRow(SharedRefractionTable(), kInvSize, px, py, 0.0f, nx, nz, D3DXVECTOR3(0.0f, 5.0f, 0.0f), row, 4);
  EXPECT_EQ(row[0].diffuse, 253u << 24);
  EXPECT_EQ(row[2].diffuse, 253u << 24);
  WaterVertex single{};
  ShadeWaterVertex(SharedRefractionTable(), kInvSize, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                   D3DXVECTOR3(0.0f, 5.0f, 0.0f), &single);
  // Comparing bytes demands the same bits in every field, not just nearly equal values.
  EXPECT_EQ(std::memcmp(&row[1], &single, sizeof single), 0) << "the row form gives the single-vertex result";
}

}  // namespace
