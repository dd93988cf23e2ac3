// The burst initialisers: velocities, phases and alphas of every pattern, their draws, and whether they step.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "emitter_fixture.h"
#include "fireworks/random_helpers.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kBurstSeconds = 2.0f * kOneStepSeconds;  // a burst frame of two steps makes the step visible
constexpr std::uint32_t kCount = 128;

struct PatternCase {
  BurstPattern pattern;
  // When true, the burst call already moves each particle by velocity times timeStep; when false,
  // positions must stay as they were.
  bool takesStep;
  int drawsOnce;         // draws made once per burst
  int drawsPerParticle;  // draws made for every particle (for comets: for every head)
  void (*check)(const Particle& p, std::uint32_t i);
};

void PrintTo(const PatternCase& c, std::ostream* stream) {
  *stream << PatternName(c.pattern) << (c.takesStep ? ", steps" : ", does not step") << ", " << c.drawsOnce
          << " draws once and " << c.drawsPerParticle << " per particle";
}

void CheckSphere(const Particle& p, std::uint32_t) {
  EXPECT_GE(Length(p.velocity), 0.01f - 1e-6f);
  EXPECT_LE(Length(p.velocity), 0.2f + 1e-6f);
}

// The first eight particles are heads with their own draws; the rest are links, and the integer
// division i / 8 gives a link's place behind its head. Particle 20 is link 2 and must have alpha
// 0.90. The unclamped formula holds here because 128 particles reach link 15 at most.
void CheckComets(const Particle& p, std::uint32_t i) {
  if (i < 8) {
    EXPECT_GE(Length(p.velocity), 0.4f - 1e-6f);
    EXPECT_LE(Length(p.velocity), 0.55f + 1e-6f);
    EXPECT_GE(p.phase, 0.0f);
    EXPECT_LE(p.phase, 2 * kPi);
    EXPECT_GE(p.phaseRate, -0.05f);
    EXPECT_LE(p.phaseRate, 0.0f);
    EXPECT_EQ(p.alpha, 1.0f);
  } else {
    // Links keep the rising velocity; link k of its head is 0.05 x k fainter: 0.95 ... 0.25 with 128 particles.
    EXPECT_EQ(p.velocity.y, 0.5f);
    EXPECT_NEAR(p.alpha, 1.0f - 0.05f * static_cast<float>(i / 8), 1e-5f);
  }
}

// The tilt from straight down runs from 0 to pi/4. The vertical part is -0.25 times its cosine, so
// it lies between -0.25 and about -0.177, while the sideways parts grow with its sine, up to about
// 0.141 in x and 0.177 in z.
void CheckCascade(const Particle& p, std::uint32_t) {
  const float sinQuarter = std::sin(kPi / 4);
  EXPECT_GE(p.velocity.y, -0.25f);
  EXPECT_LE(p.velocity.y, -0.25f * std::cos(kPi / 4) + 1e-6f);
  EXPECT_LE(std::fabs(p.velocity.x), 0.2f * sinQuarter + 1e-6f);
  EXPECT_LE(std::fabs(p.velocity.z), 0.25f * sinQuarter + 1e-6f);
}

void CheckKnot(const Particle& p, std::uint32_t) {
  // Each component is h times a cosine or sine, h in [0.4, 1/6 + 0.4] x 0.16 (the frequencies are checked below).
  const float highest = (1.0f / 6 + 0.4f) * 0.16f * 1.0001f;
  EXPECT_LE(std::fabs(p.velocity.x), highest);
  EXPECT_LE(std::fabs(p.velocity.y), highest);
  EXPECT_LE(std::fabs(p.velocity.z), highest);
}

void CheckTiltedDisc(const Particle& p, std::uint32_t i) {
  EXPECT_EQ(p.velocity.z, p.velocity.x) << "the disc lies in the plane x = z";
  const float speed = std::hypot(p.velocity.x, p.velocity.y);
  EXPECT_LE(speed, 0.06f + 1e-6f);
  // Skips particles whose b is close to 0, as rounding would dominate their direction. The check
  // is a cross product, which is zero for both signs of b, so a particle on the opposite side of
  // the centre passes too.
  if (speed > 1e-4f) {
    const float theta = 0.1f * static_cast<float>(i);
    // (x, y) is b x (cos theta, sin theta) with b of either sign.
    EXPECT_NEAR(p.velocity.x * std::sin(theta) - p.velocity.y * std::cos(theta), 0.0f, 1e-6f);
  }
}

void CheckFlatBurst(const Particle& p, std::uint32_t) {
  EXPECT_EQ(p.velocity.z, 0.0f);
  EXPECT_LE(std::fabs(p.velocity.x), 0.02f + 31 / 64.0f + 1e-6f);
  EXPECT_LE(std::fabs(p.velocity.y), 0.02f + 31 / 64.0f + 1e-6f);
}

void CheckSpray(const Particle& p, std::uint32_t) {
  EXPECT_GE(p.velocity.y, -0.05f);
  EXPECT_LE(p.velocity.y, -0.05f * std::cos(kPi / 4) + 1e-6f);
  EXPECT_LE(std::fabs(p.velocity.z), 0.25f * std::tan(kPi / 4) + 1e-6f);
  // x carries the tangent of an angle drawn from the whole circle, so it has no useful bound and
  // is only required to be finite.
  EXPECT_TRUE(std::isfinite(p.velocity.x));
}

void CheckPulsingSphere(const Particle& p, std::uint32_t) {
  EXPECT_GE(Length(p.velocity), 0.12f - 1e-6f);
  EXPECT_LE(Length(p.velocity), 0.18f + 1e-6f);
  EXPECT_GE(p.phase, 0.0f);
  EXPECT_LE(p.phase, 2 * kPi);
  EXPECT_GE(p.phaseRate, -0.025f);
  EXPECT_LE(p.phaseRate, 0.025f);
}

void CheckWave(const Particle& p, std::uint32_t i) {
  // Speeds in x rise evenly with the index, from 0.005 to 0.0304 for particle 127. The tolerance
  // leaves room for an initialiser that adds 0.0002 repeatedly instead of multiplying.
  EXPECT_NEAR(p.velocity.x, 0.005f + 0.0002f * static_cast<float>(i), 1e-6f);
  EXPECT_EQ(p.velocity.y, 0.05f);
  EXPECT_EQ(p.velocity.z, -0.002f);
}

class BurstInitialiser : public testing::TestWithParam<PatternCase> {};

// Compares a burst with a recorded draw sequence. The snapshot has to come after ArmBurst, which
// moves every particle to the burst height, and the source is seeded a second time because
// recording the sequence used it up.
TEST_P(BurstInitialiser, SetsItsVelocitiesWithItsDrawsAndStepsOrNot) {
  const PatternCase c = GetParam();
  SeededEmitter seeded(kCount);
  seeded.ArmBurst(c.pattern);
  const std::vector<Particle> before = seeded.Snapshot();
  constexpr std::uint32_t kSeed = 8675309;
  const std::vector<int> draws = DrawsAfterSeed(kSeed, 1000);
  SeedRandom(kSeed);
  ASSERT_EQ(seeded.emitter.Update(kBurstSeconds), S_OK);

  EXPECT_EQ(seeded.emitter.burst, 1);
  EXPECT_EQ(seeded.emitter.life, 1.0f) << "the burst call does not fade";
  const std::uint32_t drawers = c.pattern == Comets ? 8 : kCount;
  // The next number from the source shows how many were taken. Comets take 5 x 8 = 40, so it must
  // equal draws[40]; PulsingSphere needs the largest index, 5 x 128 = 640, which the 1000 recorded
  // draws cover. Wave draws nothing and must leave draws[0].
  EXPECT_EQ(RandomNumber(), draws[c.drawsOnce + c.drawsPerParticle * drawers]) << "number of draws";

  const float step = seeded.emitter.timeStep;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE("particle " + std::to_string(i));
    const Particle& p = seeded[i];
    c.check(p, i);
    const float factor = c.takesStep ? step : 0.0f;
    EXPECT_FLOAT_EQ(p.position.x, before[i].position.x + p.velocity.x * factor);
    EXPECT_FLOAT_EQ(p.position.y, before[i].position.y + p.velocity.y * factor);
    EXPECT_FLOAT_EQ(p.position.z, before[i].position.z + p.velocity.z * factor);
    if (testing::Test::HasFailure()) return;  // one particle's report is enough
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, BurstInitialiser,
    testing::Values(PatternCase{Sphere, true, 0, 3, CheckSphere}, PatternCase{Comets, false, 0, 5, CheckComets},
                    PatternCase{Cascade, true, 0, 2, CheckCascade}, PatternCase{Knot, true, 3, 1, CheckKnot},
                    PatternCase{TiltedDisc, true, 0, 1, CheckTiltedDisc},
                    PatternCase{FlatBurst, true, 0, 3, CheckFlatBurst}, PatternCase{Spray, true, 0, 2, CheckSpray},
                    PatternCase{PulsingSphere, false, 0, 5, CheckPulsingSphere},
                    PatternCase{Wave, false, 0, 0, CheckWave}),
    [](const testing::TestParamInfo<PatternCase>& info) { return PatternName(info.param.pattern); });

TEST(BurstInitialiser, SphereSpeedsSpanTheirRangeAndDirectionsAreUnit) {
  SeededEmitter seeded(kCount, 77);
  seeded.BurstWith(Sphere, 0.0f);  // a burst frame of length 0 leaves the positions at the burst point
  // About a tenth of the range 0.01 to 0.2 lies below 0.03 and as much above 0.18, so around 13 of
  // the 128 particles are expected at each end; the fixed seed makes the outcome repeatable.
  float slowest = 1, fastest = 0;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const float speed = Length(seeded[i].velocity);
    slowest = std::min(slowest, speed);
    fastest = std::max(fastest, speed);
  }
  EXPECT_LT(slowest, 0.03f);
  EXPECT_GT(fastest, 0.18f);
}

// Each particle takes three draws in the order angle, x speed, y speed. Draws of 450, 33 and 64
// give 90 degrees, 0.035625 and 0.02, hence a velocity of about (-0.035625, 0).
TEST(BurstInitialiser, FlatBurstUsesWholeDegreesAndThe32Speeds) {
  SeededEmitter seeded(kCount);
  seeded.ArmBurst(FlatBurst);
  const std::vector<int> draws = DrawsAfterSeed(4711, 3 * kCount);
  SeedRandom(4711);
  seeded.emitter.Update(0.0f);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    const float theta = static_cast<float>(draws[3 * i] % 360) * (kPi / 180.0f);
    const float s1 = static_cast<float>(draws[3 * i + 1] % 32) * 0.015625f + 0.02f;
    const float s2 = static_cast<float>(draws[3 * i + 2] % 32) * 0.015625f + 0.02f;
    EXPECT_FLOAT_EQ(seeded[i].velocity.x, -(s1 * std::sin(theta))) << "particle " << i;
    EXPECT_FLOAT_EQ(seeded[i].velocity.y, -(s2 * std::cos(theta))) << "particle " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

struct KnotCase {
  const char* name;
  int a, b, c;  // the three draws mod 7, plus 4
  // The frequencies the initialiser must end up using. They differ from a, b and c only when all
  // three draws agree; 8, 10 and 4 then replace them, whatever the common value.
  int expectedA, expectedB, expectedC;
};

void PrintTo(const KnotCase& c, std::ostream* stream) {
  *stream << c.name << ": draws " << c.a << ", " << c.b << ", " << c.c << " give " << c.expectedA << ", "
          << c.expectedB << ", " << c.expectedC;
}

class KnotFrequencies : public testing::TestWithParam<KnotCase> {};

// Recovers each particle's random speed from its own x and y, so the check needs only the three
// frequencies. Wrong frequencies would spoil the ratio of x to y or the match in z.
TEST_P(KnotFrequencies, TraceTheCurveOfTheDrawnFrequencies) {
  const KnotCase k = GetParam();
  const std::uint32_t seed = FindSeed(3, [&](const std::vector<int>& d) {
    return d[0] % 7 + 4 == k.a && d[1] % 7 + 4 == k.b && d[2] % 7 + 4 == k.c;
  });
  SeededEmitter seeded(kCount);
  seeded.ArmBurst(Knot);
  // Seeding has to wait until the emitter exists, because the SeededEmitter constructor seeds the
  // source itself and launches from it.
  SeedRandom(seed);
  seeded.emitter.Update(0.0f);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    const Float3 v = seeded[i].velocity;
    const float fi = static_cast<float>(i);
    // The speed h is the same factor in all three components.
    const float h = std::hypot(v.x, v.y) / std::hypot(std::cos(fi / k.expectedA), std::sin(fi / k.expectedB));
    EXPECT_NEAR(v.x, h * std::cos(fi / k.expectedA), 1e-6f) << "particle " << i;
    EXPECT_NEAR(v.y, h * std::sin(fi / k.expectedB), 1e-6f) << "particle " << i;
    EXPECT_NEAR(v.z, h * std::cos(fi / k.expectedC), 1e-6f) << "particle " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

INSTANTIATE_TEST_SUITE_P(Draws, KnotFrequencies,
                         testing::Values(KnotCase{"Distinct", 5, 9, 6, 5, 9, 6}, KnotCase{"TwoEqual", 7, 7, 4, 7, 7, 4},
                                         KnotCase{"AllEqualBecome8_10_4", 6, 6, 6, 8, 10, 4}),
                         [](const testing::TestParamInfo<KnotCase>& info) { return std::string(info.param.name); });

// With no particle left over to be a link, the burst leaves the launch velocity alone and does
// move the particles, unlike the larger Comets case above. Two steps at 0.5 lift them by about 1.
TEST(BurstInitialiser, CometsWithEightParticlesOrFewerKeepRisingAndStep) {
  for (std::uint32_t count : {2u, 8u}) {
    SeededEmitter seeded(count);
    seeded.ArmBurst(Comets);
    const float burstY = seeded[0].position.y;
    seeded.emitter.Update(kBurstSeconds);
    for (std::uint32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      EXPECT_EQ(seeded[i].velocity.x, 0.0f);
      EXPECT_EQ(seeded[i].velocity.y, 0.5f);
      EXPECT_EQ(seeded[i].velocity.z, 0.0f);
      EXPECT_FLOAT_EQ(seeded[i].position.y, burstY + 0.5f * seeded.emitter.timeStep) << count << " particles";
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
  }
}

TEST(BurstInitialiser, CometLinkAlphasNeverGoBelowZero) {
  // 400 particles are 49 links per head: 0.05 x 49 would take the last ones far below 0.
  SeededEmitter seeded(400);
  seeded.BurstWith(Comets);
  for (std::uint32_t i = 8; i < 400; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    // Needed beside the next check, whose tolerance of 1e-5 would let a slightly negative alpha
    // through.
    EXPECT_GE(seeded[i].alpha, 0.0f) << "particle " << i;
    // The floor takes over from link 20, which starts at particle 160; link 49 would otherwise be
    // at -1.45.
    EXPECT_NEAR(seeded[i].alpha, std::max(0.0f, 1.0f - 0.05f * static_cast<float>(i / 8)), 1e-5f);
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

}  // namespace
