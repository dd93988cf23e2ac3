// The shared refraction table: reflection weights, the refraction scale, and the leading copies of entry 0.
#include <gtest/gtest.h>

#include <cmath>

#include "water/refraction_table.h"
#include "water/water_surface.h"

namespace {

// Checks the lookup table that water surfaces share, indexed by the cosine of the viewing angle in
// steps of 1/256. Each entry holds a reflection weight in its alpha byte and two factors for the
// refracted ray. The tests compare these with known values and an independent calculation, then
// check reads below index 0 and that surfaces point at one table.
TEST(RefractionTable, AlphaFollowsTheCubeOfTheRemainingCosine) {
  const RefractionEntry* table = SharedRefractionTable();
  const struct {
    int index;
    unsigned alpha;
  } cases[] = {{0, 253}, {64, 106}, {128, 31}, {192, 3}, {255, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(table[c.index].alpha, c.alpha << 24) << "i = " << c.index << ": only the alpha byte is set";
  }
  for (int i = 1; i < kRefractionEntryCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    // Both sides carry the weight in the same top byte, so the shifted words compare like the
    // weights themselves.
    EXPECT_LE(table[i].alpha, table[i - 1].alpha) << "reflection weight never grows toward steep views, i = " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

TEST(RefractionTable, RefractionTermsObeySnellsLaw) {
  const RefractionEntry* table = SharedRefractionTable();
  const double n = 1.0 / 0.7501876;
  for (int i = 0; i < kRefractionEntryCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_FLOAT_EQ(table[i].rayScale, -0.7501876f) << "i = " << i;
    // Independent double-precision form: n cos(theta_t) - cos(theta_i), sin(theta_t) = sin(theta_i) / n.
    const double cosIncident = i / 256.0;
    // For i = 0 the cosine is 0, so the refracted sine is 1 / n = 0.7501876 and the expected
    // weight is about 1.333 * 0.6612 = 0.8814.
    const double sinRefracted = std::sqrt(1.0 - cosIncident * cosIncident) / n;
    const double expected = n * std::sqrt(1.0 - sinRefracted * sinRefracted) - cosIncident;
    EXPECT_NEAR(table[i].normalWeight, expected, 2e-6) << "i = " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

TEST(RefractionTable, NegativeIndicesYieldEntryZero) {
  const RefractionEntry* table = SharedRefractionTable();
  // The returned pointer must have at least 256 readable entries in front of it, so a slightly or
  // fully negative cosine needs no clamping by the reader.
  for (int i : {-1, -2, -128, -255, -256}) {
    EXPECT_EQ(table[i].alpha, table[0].alpha) << "i = " << i;
    EXPECT_EQ(table[i].normalWeight, table[0].normalWeight) << "i = " << i;
    EXPECT_EQ(table[i].rayScale, table[0].rayScale) << "i = " << i;
  }
}

TEST(RefractionTable, EverySurfaceSharesTheOneTable) {
  WaterSurface first;
  WaterSurface second;
  ASSERT_EQ(first.InitTables(200.0f), S_OK);
  ASSERT_EQ(second.InitTables(50.0f), S_OK);
  // Pointers are compared, not contents: equal copies would fail, even though the two surfaces
  // were set up with different arguments.
  EXPECT_EQ(first.refractionTable, SharedRefractionTable());
  EXPECT_EQ(second.refractionTable, first.refractionTable);
}

}  // namespace
