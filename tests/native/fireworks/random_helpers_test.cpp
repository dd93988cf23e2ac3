// RandomRange and RandomDirection over the 0..32767 source.
#include <gtest/gtest.h>

#include <cmath>

#include "base/random_source.h"
#include "emitter_fixture.h"
#include "fireworks/random_helpers.h"

namespace {

// Checks that the random helpers turn raw draws into values by a fixed formula and use a fixed
// number of draws. The tests either search for a seed whose first draw is an extreme, or record
// the draws after a seed, seed again and compare the helper's result with the formula. The second
// seeding is essential, since both sides must start from the same draw. A last test averages many
// directions to check their spread.
struct RangeCase {
  float low;
  float high;
};

void PrintTo(const RangeCase& c, std::ostream* stream) { *stream << "[" << c.low << ", " << c.high << "]"; }

class RandomRangeEnds : public testing::TestWithParam<RangeCase> {};

TEST_P(RandomRangeEnds, DrawOfZeroGivesLowAndDrawOfMaxGivesHigh) {
  const RangeCase range = GetParam();
  const std::uint32_t zeroSeed = FindSeed(1, [](const std::vector<int>& d) { return d[0] == 0; });
  const std::uint32_t maxSeed = FindSeed(1, [](const std::vector<int>& d) { return d[0] == kRandomMax; });
  SeedRandom(zeroSeed);
  // Exact, because a draw of 0 makes the scaled term 0 and leaves low untouched.
  EXPECT_EQ(RandomRange(range.low, range.high), range.low);
  SeedRandom(maxSeed);
  // The factor is a rounded 1/32767, so the top draw may miss high by a rounding error. The
  // tolerance grows with the width: 7e-4 for -35 to 35.
  EXPECT_NEAR(RandomRange(range.low, range.high), range.high, 1e-5f * std::fabs(range.high - range.low));
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomRangeEnds,
                         testing::Values(RangeCase{0.0f, 1.0f}, RangeCase{-1.0f, 1.0f},
                                         RangeCase{-35.0f, 35.0f}, RangeCase{0.3f, 0.7f},
                                         RangeCase{-3.1415927f, 3.1415927f}, RangeCase{-0.05f, 0.0f}),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                           // Test names take letters, digits and underscores only: "Minus35To35", "0_3To0_7".
                           std::string name;
                           for (float end : {info.param.low, info.param.high}) {
                             std::string text = std::to_string(end);
                             // std::to_string writes six decimals, so "0.300000" becomes "0.3" and
                             // "35.000000" becomes "35.". The search stops at the point, so zeros
                             // of the whole part are kept.
                             text.erase(text.find_last_not_of('0') + 1);
                             if (text.back() == '.') text.pop_back();
                             for (char& c : text) c = c == '.' ? '_' : c;
                             // Runs after the point is replaced: -0.05 goes through "-0_05" to
                             // "Minus0_05".
                             if (text[0] == '-') text = "Minus" + text.substr(1);
                             name += (name.empty() ? "" : "To") + text;
                           }
                           return name;
                         });

TEST(RandomRange, IsTheDrawScaledByTheSinglePrecisionFactor) {
  const std::vector<int> draws = DrawsAfterSeed(777, 50);
  SeedRandom(777);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    // Exact equality holds only if the helper multiplies in this order in single precision;
    // regrouping the factors can change the last bit.
    ASSERT_EQ(RandomRange(2.0f, 5.0f), 2.0f + static_cast<float>(draws[i]) * 3.0518509e-05f * 3.0f) << "draw " << i;
  }
}

TEST(RandomDirection, IsAUnitVectorFromTwoDrawsZFirst) {
  const std::vector<int> draws = DrawsAfterSeed(99, 3);
  SeedRandom(99);
  const Float3 direction = RandomDirection();
  EXPECT_NEAR(Length(direction), 1.0f, 1e-6f);
  EXPECT_EQ(direction.z, -1.0f + static_cast<float>(draws[0]) * 3.0518509e-05f * 2.0f);
  const float phi = -3.1415927f + static_cast<float>(draws[1]) * 3.0518509e-05f * (2.0f * 3.1415927f);
  // x and y share the positive factor sqrt(1 - z * z), which cancels in atan2, so the angle comes
  // back in the same -pi to pi range it was drawn from.
  EXPECT_NEAR(std::atan2(direction.y, direction.x), phi, 1e-5f);
  EXPECT_EQ(RandomNumber(), draws[2]) << "exactly two draws";
}

TEST(RandomDirection, IsFiniteAtBothPolesAndUniformOnAverage) {
  // z = +-1 exactly (draws 0 and 32767) must not take the root of a negative number.
  for (int pole : {0, kRandomMax}) {
    SeedRandom(FindSeed(1, [pole](const std::vector<int>& d) { return d[0] == pole; }));
    const Float3 direction = RandomDirection();
    EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.y)) << "pole draw " << pole;
    EXPECT_NEAR(std::fabs(direction.z), 1.0f, 1e-6f);
  }
  // A fixed seed makes the averages the same on every run, so the tolerances can't fail by chance.
  SeedRandom(4242);
  double sumX = 0, sumY = 0, sumZ = 0, sumZSquared = 0;
  constexpr int kSamples = 20000;
  for (int i = 0; i < kSamples; ++i) {
    const Float3 d = RandomDirection();
    sumX += d.x;
    sumY += d.y;
    sumZ += d.z;
    sumZSquared += d.z * d.z;
  }
  EXPECT_NEAR(sumX / kSamples, 0.0, 0.02);
  EXPECT_NEAR(sumY / kSamples, 0.0, 0.02);
  EXPECT_NEAR(sumZ / kSamples, 0.0, 0.02);
  // The three squares sum to 1, so an even spread gives each a mean of 1/3. Zero means alone would
  // also pass for directions bunched at opposite poles.
  EXPECT_NEAR(sumZSquared / kSamples, 1.0 / 3.0, 0.02) << "uniform on the sphere";
}

}  // namespace
