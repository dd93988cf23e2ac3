// The fast tangent of the pulsing sphere against the library's double-precision tangent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fireworks/tangent.h"

namespace {

// Distance in units of the last place of the correctly rounded value.
double UlpError(float value, double exact) {
  // The unit is the gap from the rounded magnitude up to the next float, while the error is taken
  // against the unrounded double. A correctly rounded result therefore scores up to 0.5, not 0.
  const float rounded = static_cast<float>(exact);
  const double ulp = std::nextafter(std::fabs(rounded), std::numeric_limits<float>::infinity()) - std::fabs(rounded);
  return std::fabs(value - exact) / ulp;
}

TEST(Tangent, MatchesTheCorrectlyRoundedTangentOverTheBurstRange) {
  // Phases of the pulsing sphere stay within about -15 .. 20 radians; a wider sweep costs little.
  double worst = 0.0;
  int differing = 0, total = 0;
  // The sweep takes about 164,000 samples, so the integer division below allows roughly 16 results
  // that differ from the correct rounding.
  for (float x = -60.0f; x <= 60.0f; x += 0.000731f) {
    const double exact = std::tan(static_cast<double>(x));
    const float value = Tangent(x);
    worst = std::max(worst, UlpError(value, exact));
    differing += value != static_cast<float>(exact);
    ++total;
  }
  EXPECT_LE(worst, 1.0) << "at most one unit off";
  EXPECT_LT(differing, total / 10000) << differing << " of " << total << " differ from the correct rounding";
}

TEST(Tangent, StaysAccurateNextToThePoles) {
  for (int k = -12; k <= 12; ++k) {
    SCOPED_TRACE(testing::Message() << "k = " << k);
    const float pole = static_cast<float>((2 * k + 1) * 1.5707963267948966);
    for (float x : {std::nextafter(pole, -1e9f), pole, std::nextafter(pole, 1e9f)}) {
      const double exact = std::tan(static_cast<double>(x));
      EXPECT_LE(UlpError(Tangent(x), exact), 2.0) << "x = " << x << ", tan = " << exact;
      EXPECT_GT(std::fabs(Tangent(x)), 1e5f) << "very large next to a pole";
    }
    if (testing::Test::HasFailure()) break;  // the first failing k is enough
  }
}

TEST(Tangent, FallsBackToTheLibraryBeyondItsRangeAndForNonFiniteArguments) {
  // The float overload of std::tan is the reference here, and equality is exact: beyond its range
  // the function must return the library's own result.
  for (float x : {1e6f, -3e7f, 123456.7f}) EXPECT_EQ(Tangent(x), std::tan(x)) << x;
  EXPECT_TRUE(std::isnan(Tangent(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(Tangent(std::numeric_limits<float>::infinity())));
  EXPECT_EQ(Tangent(0.0f), 0.0f);
}

TEST(Tangent, BlockTangentsEqualTheSingleOnesIncludingTheFallbacks) {
  float radians[kTangentBlock];
  float tangents[kTangentBlock];
  for (unsigned i = 0; i < kTangentBlock; ++i) radians[i] = -7.0f + 0.37f * static_cast<float>(i);
  radians[5] = 2e6f;
  radians[6] = std::numeric_limits<float>::quiet_NaN();
  radians[7] = 0.0f;
  BlockTangents(radians, tangents);
  for (unsigned i = 0; i < kTangentBlock; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    if (i == 6) {
      EXPECT_TRUE(std::isnan(tangents[i]));
    } else {
      EXPECT_EQ(tangents[i], Tangent(radians[i])) << "element " << i << ", x = " << radians[i];
    }
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

}  // namespace
