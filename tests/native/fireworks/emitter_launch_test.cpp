// Create and Launch: particle counts, the launch state, burst heights, colour schemes, pattern frequencies and
// the order of the random draws.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "emitter_fixture.h"
#include "fireworks/random_helpers.h"

namespace {

// ---- Create -------------------------------------------------------------------------------------------------

struct CountCase {
  std::uint32_t requested;
  std::uint32_t expected;
};

void PrintTo(const CountCase& c, std::ostream* stream) {
  *stream << c.requested << " requested, " << c.expected << " expected";
}

class CreateCount : public testing::TestWithParam<CountCase> {};

// A request of 0 or 1 is not taken as a count: the emitter keeps the 128 it was constructed with
// and still returns S_OK. Two is the smallest request in the table that is honoured.
TEST_P(CreateCount, SmallCountsKeepTheCurrentOne) {
  SeededEmitter seeded(GetParam().requested);
  EXPECT_EQ(seeded.result, S_OK);
  EXPECT_EQ(seeded.emitter.particleCount, GetParam().expected);
  ASSERT_NE(seeded.emitter.particles, nullptr);
  EXPECT_EQ(seeded.emitter.vertexBuffer, nullptr) << "no device natively";
}

INSTANTIATE_TEST_SUITE_P(Counts, CreateCount,
                         testing::Values(CountCase{0, 128}, CountCase{1, 128}, CountCase{2, 2}, CountCase{3, 3},
                                         CountCase{128, 128}, CountCase{400, 400}),
                         [](const testing::TestParamInfo<CountCase>& info) {
                           return "Requested" + std::to_string(info.param.requested);
                         });

// Without particles, Update returns S_OK and allocates nothing. FreeParticles must leave the
// pointer null, and calling it again on an emitter that holds nothing must still return S_OK.
TEST(Emitter, ConstructionStateAndReleasesAreSafeTwice) {
  Emitter emitter;
  EXPECT_EQ(emitter.device, nullptr);
  EXPECT_EQ(emitter.texture, nullptr);
  EXPECT_EQ(emitter.vertexBuffer, nullptr);
  EXPECT_EQ(emitter.particles, nullptr);
  EXPECT_EQ(emitter.particleCount, 128u);
  EXPECT_EQ(emitter.life, 0.0f);
  EXPECT_EQ(emitter.burst, 0);
  EXPECT_EQ(emitter.burstHeight, 0.0f);
  EXPECT_EQ(emitter.timeStep, 0.0f);
  // Nothing to release yet, and an Update or Launch before Create does nothing.
  EXPECT_EQ(emitter.ReleaseVertexBuffer(), S_OK);
  EXPECT_EQ(emitter.FreeParticles(), S_OK);
  emitter.Launch();
  EXPECT_EQ(emitter.Update(kFrameSeconds), S_OK);
  EXPECT_EQ(emitter.particles, nullptr);
  ASSERT_EQ(emitter.Create(4), S_OK);
  EXPECT_EQ(emitter.FreeParticles(), S_OK);
  EXPECT_EQ(emitter.particles, nullptr);
  EXPECT_EQ(emitter.FreeParticles(), S_OK);
}

TEST(Emitter, SetDeviceAndSetTextureOnlyStoreTheirPointers) {
  Emitter emitter;
  // These addresses belong to no object. They are compared but must not be called through, so a
  // setter that took a reference on its argument would crash here.
  auto* device = reinterpret_cast<IDirect3DDevice8*>(0x1000);
  auto* texture = reinterpret_cast<IDirect3DTexture8*>(0x2000);
  EXPECT_EQ(emitter.SetDevice(device), S_OK);
  EXPECT_EQ(emitter.SetTexture(texture), S_OK);
  EXPECT_EQ(emitter.device, device);
  EXPECT_EQ(emitter.texture, texture);
  EXPECT_EQ(emitter.SetTexture(nullptr), S_OK);
  EXPECT_EQ(emitter.texture, nullptr);
}

TEST(Emitter, ConstructionReseedsFromTheCalendarTime) {
  // Two constructions within the same second restart the same sequence.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Taken before the first construction, so that an unchanged clock after the second draw shows
    // both constructors saw the same second.
    const std::time_t before = std::time(nullptr);
    Emitter first;
    const int firstDraw = RandomNumber();
    Emitter second;
    const int secondDraw = RandomNumber();
    if (std::time(nullptr) != before) continue;  // a second boundary passed in between; try again
    EXPECT_EQ(firstDraw, secondDraw);
    // Seeding by hand with that second must reproduce the draw, which ties the seed to the
    // calendar time itself. The constructor therefore discards any earlier seed, and a test that
    // wants chosen draws has to seed after constructing.
    SeedRandom(static_cast<std::uint32_t>(before));
    EXPECT_EQ(RandomNumber(), firstDraw);
    return;
  }
}

// ---- The launch state ----------------------------------------------------------------------------------------

void ExpectLaunchState(SeededEmitter& seeded, const std::string& when) {
  const Emitter& e = seeded.emitter;
  SCOPED_TRACE(when);
  EXPECT_EQ(e.life, 1.0f);
  EXPECT_EQ(e.burst, 0);
  const float launchX = e.particles[0].position.x;
  EXPECT_GE(launchX, -35.0f);
  EXPECT_LE(launchX, 35.0f);
  for (std::uint32_t i = 0; i < e.particleCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    const Particle& p = e.particles[i];
    EXPECT_EQ(p.position.x, launchX);
    EXPECT_EQ(p.position.y, 5.0f);
    EXPECT_EQ(p.position.z, -40.0f);
    EXPECT_EQ(p.velocity.x, 0.0f);
    EXPECT_EQ(p.velocity.y, 0.5f);
    EXPECT_EQ(p.velocity.z, 0.0f);
    EXPECT_EQ(p.phase, 0.1f);
    EXPECT_EQ(p.phaseRate, 0.1f);
    EXPECT_EQ(p.alpha, 1.0f);
    for (float channel : {p.color.r, p.color.g, p.color.b}) {
      EXPECT_GE(channel, 0.0f);
      EXPECT_LE(channel, 1.0f);
    }
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

TEST(Launch, EveryLaunchStartsOneRisingRocketOnTheLaunchLine) {
  SeededEmitter seeded(128, 2024);
  ExpectLaunchState(seeded, "after Create");
  // Relaunches come from Update after the burst has faded; every pattern passes through several of them.
  for (int launch = 1; launch <= 40; ++launch) {
    seeded.BurstWith(kAllBurstPatterns[launch % kBurstPatternCount]);
    // Setting life to 0 takes the place of the whole fade, so the next Update relaunches at once.
    // The burst before it may have altered velocities, phases and alphas, and the launch must put
    // them all back.
    seeded.emitter.life = 0.0f;
    seeded.emitter.Update(kFrameSeconds);
    ExpectLaunchState(seeded, "relaunch " + std::to_string(launch));
    if (testing::Test::HasFailure()) break;  // the first failing launch is enough
  }
}

// ---- Burst heights -------------------------------------------------------------------------------------------

struct HeightCase {
  BurstPattern pattern;
  int firstDraw;   // the pattern draw (mod 200) + 1 lies in firstDraw .. lastDraw
  int lastDraw;
  int heightDraw;  // index of the draw that sets the final height
  float low;
  float high;
};

void PrintTo(const HeightCase& c, std::ostream* stream) {
  *stream << PatternName(c.pattern) << ": draws " << c.firstDraw << " to " << c.lastDraw << ", heights " << c.low
          << " to " << c.high;
}

class BurstHeight : public testing::TestWithParam<HeightCase> {};

// Searches for a seed whose first draw selects the pattern and whose height draw is the extreme
// value. A first draw of 210 gives 210 % 200 + 1 = 11, the start of the Sphere range. Wave and
// Cascade make a second height draw, so for them the search looks at three draws instead of two.
TEST_P(BurstHeight, CoversItsRangeIncludingBothEnds) {
  const HeightCase c = GetParam();
  for (int end : {0, kRandomMax}) {
    const std::uint32_t seed = FindSeed(c.heightDraw + 1, [&](const std::vector<int>& d) {
      const int choice = d[0] % 200 + 1;
      return choice >= c.firstDraw && choice <= c.lastDraw && d[c.heightDraw] == end;
    });
    Emitter emitter;
    // Must follow the construction, which reseeds the source from the clock.
    SeedRandom(seed);
    ASSERT_EQ(emitter.Create(2), S_OK);
    EXPECT_EQ(emitter.pattern, c.pattern);
    if (end == 0) {
      EXPECT_EQ(emitter.burstHeight, c.low);
    } else {
      EXPECT_NEAR(emitter.burstHeight, c.high, 1e-5f);
    }
    emitter.FreeParticles();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, BurstHeight,
    testing::Values(HeightCase{Wave, 1, 10, 2, 8.0f, 23.0f}, HeightCase{Sphere, 11, 20, 1, 16.0f, 50.0f},
                    HeightCase{Comets, 21, 35, 1, 16.0f, 50.0f}, HeightCase{Cascade, 36, 65, 2, 35.0f, 50.0f},
                    HeightCase{Knot, 66, 105, 1, 16.0f, 50.0f}, HeightCase{TiltedDisc, 106, 130, 1, 16.0f, 50.0f},
                    HeightCase{Spray, 131, 160, 1, 16.0f, 50.0f}, HeightCase{FlatBurst, 161, 173, 1, 16.0f, 50.0f},
                    HeightCase{PulsingSphere, 174, 200, 1, 16.0f, 50.0f}),
    [](const testing::TestParamInfo<HeightCase>& info) { return PatternName(info.param.pattern); });

// ---- Pattern frequencies -------------------------------------------------------------------------------------

TEST(Launch, PatternFrequenciesFollowTheWeights) {
  // Weights out of 200, equal to the widths of the draw ranges in the BurstHeight cases: Cascade
  // has 36 to 65, which is 30 values. A change to one table needs the same change in the other.
  const std::map<BurstPattern, int> weights = {{Sphere, 10},    {Comets, 15}, {Cascade, 30},
                                               {Knot, 40},      {TiltedDisc, 25}, {FlatBurst, 13},
                                               {Spray, 30},     {PulsingSphere, 27}, {Wave, 10}};
  SeededEmitter seeded(2, 31337);
  std::map<BurstPattern, int> counts;
  constexpr int kLaunches = 200000;
  for (int i = 0; i < kLaunches; ++i) {
    seeded.emitter.Launch();
    ++counts[seeded.emitter.pattern];
  }
  int total = 0;
  for (const auto& [pattern, weight] : weights) {
    total += weight;
    // Five standard deviations of a binomial count at p = 40/200 is below 0.5 % of the launches.
    EXPECT_NEAR(counts[pattern] / double(kLaunches), weight / 200.0, 0.005) << "pattern " << pattern;
  }
  EXPECT_EQ(total, 200);
  // The lookups above have inserted an entry for every weighted pattern, so a larger size can only
  // come from a value outside the table.
  EXPECT_EQ(counts.size(), weights.size()) << "no other values occur";
}

// ---- Colour schemes and the order of the draws ---------------------------------------------------------------

// The launch as its draws determine it: the expected pattern-independent values of a launch of count particles.
struct ExpectedLaunch {
  float launchX;
  std::vector<ParticleColor> colors;
  int drawsUsed;
};

// Keeps the order low + draw x scale x width, since the results are compared for exact equality
// and another order could differ in the last bit.
float Range(int draw, float low, float high) { return low + static_cast<float>(draw) * kRandomScale * (high - low); }

// Walks the draws in launch order: pattern, height, a second height for Wave and Cascade, six
// channel values, launch x, s, t, then the colours particle by particle. For choice 50 the
// channels are d[3] to d[8], x is d[9], s is d[10], t is d[11] and the colours start at d[12];
// without the extra height everything after it sits one place earlier.
ExpectedLaunch ReplayLaunch(const std::vector<int>& d, std::uint32_t count) {
  const int choice = d[0] % 200 + 1;
  const bool extraHeight = choice <= 10 || (choice >= 36 && choice <= 65);  // wave or cascade
  int next = 2 + (extraHeight ? 1 : 0);
  float c[7];
  // All six are drawn whatever the scheme turns out to be: 1 to 3 form a colour for the entire
  // burst, 4 to 6 are the shared red, green and blue. Index 0 stays unused.
  for (int k = 1; k <= 6; ++k) c[k] = Range(d[next++], 0.0f, 1.0f);
  ExpectedLaunch expected;
  expected.launchX = Range(d[next++], -35.0f, 35.0f);
  const int s = d[next++] % 100;
  // t splits the group of s from 5 to 44 into three bands of 33. It is drawn even when s makes it
  // irrelevant, and leaving it out then would shift every later draw.
  const int t = d[next++] % 99;
  for (std::uint32_t i = 0; i < count; ++i) {
    ParticleColor color;
    if (s < 5) {
      color.r = Range(d[next++], 0, 1);
      color.g = Range(d[next++], 0, 1);
      color.b = Range(d[next++], 0, 1);
    } else if (s < 45 && t < 33) {
      color.r = c[4];
      color.g = Range(d[next++], 0.3f, 0.7f);
      color.b = Range(d[next++], 0.3f, 0.7f);
    } else if (s < 45 && t < 66) {
      color.r = Range(d[next++], 0.3f, 0.7f);
      color.g = c[5];
      color.b = Range(d[next++], 0.3f, 0.7f);
    } else if (s < 45) {
      color.r = Range(d[next++], 0.3f, 0.7f);
      color.g = Range(d[next++], 0.3f, 0.7f);
      color.b = c[6];
    } else {
      color = ParticleColor{c[1], c[2], c[3]};
    }
    expected.colors.push_back(color);
  }
  expected.drawsUsed = next;
  return expected;
}

// Scheme selector s and sub-selector t of the launch that the draws d make.
std::pair<int, int> SchemeOf(const std::vector<int>& d) {
  const int choice = d[0] % 200 + 1;
  // The position of s follows from ReplayLaunch: 2 or 3 leading draws, 6 channels and the launch x
  // put it at 9 or 10. It has to move along with any change there.
  const int base = (choice <= 10 || (choice >= 36 && choice <= 65)) ? 10 : 9;
  return {d[base] % 100, d[base + 1] % 99};
}

struct SchemeCase {
  const char* name;
  bool (*selects)(int s, int t);
  int sharedChannel;  // -1: none shared, 0/1/2: r/g/b shared by the burst, 3: the whole colour shared
};

void PrintTo(const SchemeCase& c, std::ostream* stream) { *stream << c.name; }

class ColorScheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(ColorScheme, DrawsItsChannelsInOrderAndSharesWhatItShares) {
  const SchemeCase scheme = GetParam();
  constexpr std::uint32_t kCount = 6;
  // Twelve draws reach t in the longest case, where it is d[11].
  const std::uint32_t seed = FindSeed(12, [&](const std::vector<int>& d) {
    const auto [s, t] = SchemeOf(d);
    return scheme.selects(s, t);
  });
  // At most 12 leading draws and 3 for each of 6 particles are used, 30 in all, so 64 leave room
  // for the one read after the launch.
  const std::vector<int> draws = DrawsAfterSeed(seed, 64);
  const ExpectedLaunch expected = ReplayLaunch(draws, kCount);

  Emitter emitter;
  SeedRandom(seed);
  ASSERT_EQ(emitter.Create(kCount), S_OK);
  EXPECT_EQ(RandomNumber(), draws[expected.drawsUsed]) << "the launch made exactly its draws";
  EXPECT_EQ(emitter.particles[0].position.x, expected.launchX);
  std::set<float> values[3];
  for (std::uint32_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    const ParticleColor& color = emitter.particles[i].color;
    EXPECT_EQ(color.r, expected.colors[i].r) << "particle " << i;
    EXPECT_EQ(color.g, expected.colors[i].g) << "particle " << i;
    EXPECT_EQ(color.b, expected.colors[i].b) << "particle " << i;
    const float channels[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "c = " << c);
      values[c].insert(channels[c]);
      // True for the two unshared channels of a one-channel scheme, which are kept to 0.3 to 0.7.
      // Own colours and whole colours may use the full 0 to 1.
      const bool varied = scheme.sharedChannel >= 0 && scheme.sharedChannel < 3 && c != scheme.sharedChannel;
      if (varied) {
        EXPECT_GE(channels[c], 0.3f);
        EXPECT_LE(channels[c], 0.7f);
      }
      if (testing::Test::HasFailure()) break;  // the first failing c is enough
    }
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(testing::Message() << "c = " << c);
    const bool shared = scheme.sharedChannel == 3 || scheme.sharedChannel == c;
    // Works in both directions: a shared channel must hold one value across the six particles, and
    // any other must show at least two.
    EXPECT_EQ(values[c].size() == 1, shared) << "channel " << c;
    if (testing::Test::HasFailure()) break;  // the first failing c is enough
  }
  emitter.FreeParticles();
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ColorScheme,
    testing::Values(SchemeCase{"OwnColour", [](int s, int) { return s < 5; }, -1},
                    SchemeCase{"SharedRed", [](int s, int t) { return s >= 5 && s < 45 && t < 33; }, 0},
                    SchemeCase{"SharedGreen", [](int s, int t) { return s >= 5 && s < 45 && t >= 33 && t < 66; }, 1},
                    SchemeCase{"SharedBlue", [](int s, int t) { return s >= 5 && s < 45 && t >= 66; }, 2},
                    SchemeCase{"OneColour", [](int s, int) { return s >= 45; }, 3}),
    [](const testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

TEST(Launch, SchemeSharesOverManyLaunches) {
  SeededEmitter seeded(4, 555);
  int oneColour = 0, ownColour = 0, oneChannel = 0;
  constexpr int kLaunches = 50000;
  for (int i = 0; i < kLaunches; ++i) {
    seeded.emitter.Launch();
    const ParticleColor a = seeded[0].color, b = seeded[1].color;
    // Two particles are enough to tell the schemes apart by how many channels match: 3, 1 or 0.
    // Exactly two matches fit no scheme and could come only from coinciding draws, so such a
    // launch is counted nowhere.
    const int equalChannels = (a.r == b.r) + (a.g == b.g) + (a.b == b.b);
    if (equalChannels == 3) ++oneColour;
    else if (equalChannels == 1) ++oneChannel;
    else if (equalChannels == 0) ++ownColour;
  }
  // The shares follow from the bands of s, which hold 55, 40 and 5 of its 100 values. For the
  // largest one the standard deviation over 50000 launches is about 0.0022, so 0.01 allows more
  // than four of them.
  EXPECT_NEAR(oneColour / double(kLaunches), 0.55, 0.01);
  EXPECT_NEAR(oneChannel / double(kLaunches), 0.40, 0.01);
  EXPECT_NEAR(ownColour / double(kLaunches), 0.05, 0.01);
}

}  // namespace
