// The spiral index strip: its length, its ends, the first corner, and that it covers the grid exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "water/water_spiral.h"
#include "water/water_surface.h"

namespace {

class WaterSpiral : public ::testing::Test {
 protected:
  void SetUp() override {
    indices.assign(kWaterIndexCount + 16, 0xBEEF);  // a guard past the end
    written = FillWaterSpiral(indices.data(), kWaterIndexCount, kWaterCellCount);
  }
  std::vector<std::uint16_t> indices;
  std::uint32_t written = 0;
};

TEST_F(WaterSpiral, HasExactly8192IndicesAndWritesNoFurther) {
  EXPECT_EQ(written, 8192u);
  for (std::size_t i = kWaterIndexCount; i < indices.size(); ++i) {
    ASSERT_EQ(indices[i], 0xBEEF) << "index " << i << ", the first written past the end";
  }
}

TEST_F(WaterSpiral, BeginsAlongTheFirstRowAndTurnsTheCorner) {
  std::vector<std::uint16_t> expected;
  for (std::uint16_t a = 0; a < 64; ++a) {
    expected.push_back(a);
    expected.push_back(static_cast<std::uint16_t>(64 + a));
  }
  for (std::uint16_t value : {127, 126, 191, 190}) expected.push_back(value);
  ASSERT_GE(written, expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(indices[i], expected[i]) << "index " << i;
  // The 128th and 129th entries (positions 127 and 128) repeat the corner vertex: degenerate turning triangles.
  EXPECT_EQ(indices[127], 127);
  EXPECT_EQ(indices[128], 127);
}

TEST_F(WaterSpiral, EndsInTheInnermostRing) {
  const std::uint16_t tail[] = {2016, 2080, 2080, 2079, 2079, 2015};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(indices[kWaterIndexCount - 6 + i], tail[i]) << "from the end " << i;
}

TEST_F(WaterSpiral, UsesEveryVertexAndNoneBeyond) {
  std::vector<int> uses(kWaterCellCount, 0);
  for (std::uint32_t i = 0; i < kWaterIndexCount; ++i) {
    ASSERT_LT(indices[i], kWaterCellCount) << "index " << i;
    ++uses[indices[i]];
  }
  for (std::uint32_t v = 0; v < kWaterCellCount; ++v) EXPECT_GT(uses[v], 0) << "vertex " << v << " is missing";
}

TEST_F(WaterSpiral, EveryTriangleJoinsGridNeighboursOrIsDegenerate) {
  // Consecutive strip vertices are at most one cell apart in x and in y: no triangle jumps across the grid.
  for (std::uint32_t i = 1; i < kWaterIndexCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    const int ax = indices[i - 1] % 64, ay = indices[i - 1] / 64;
    const int bx = indices[i] % 64, by = indices[i] / 64;
    EXPECT_LE(std::abs(ax - bx), 1) << "at " << i;
    EXPECT_LE(std::abs(ay - by), 1) << "at " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

TEST(WaterSpiralClamp, IndicesAtOrAboveTheVertexCountBecomeZero) {
  std::vector<std::uint16_t> indices(kWaterIndexCount);
  FillWaterSpiral(indices.data(), kWaterIndexCount, 4000);
  std::vector<std::uint16_t> full(kWaterIndexCount);
  FillWaterSpiral(full.data(), kWaterIndexCount, kWaterCellCount);
  for (std::uint32_t i = 0; i < kWaterIndexCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_EQ(indices[i], full[i] >= 4000 ? 0 : full[i]) << "index " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

}  // namespace
