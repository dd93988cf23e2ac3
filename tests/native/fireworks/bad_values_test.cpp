// Elapsed times outside the normal frame lengths, and long runs of every pattern: no crash, no hang, no NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "emitter_fixture.h"

namespace {

bool AllFinite(const Emitter& emitter) {
  for (std::uint32_t i = 0; i < emitter.particleCount; ++i) {
    const Particle& p = emitter.particles[i];
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z) ||
        !std::isfinite(p.alpha)) {
      return false;
    }
  }
  return std::isfinite(emitter.life) && std::isfinite(emitter.timeStep);
}

struct BadFrame {
  const char* name;
  float elapsed;
  bool finiteStep;  // whether the frame is taken as a step of elapsed x 59.988 (otherwise as a step of 0)
};

void PrintTo(const BadFrame& c, std::ostream* stream) { *stream << c.name << " (" << c.elapsed << " s)"; }

constexpr float kInfinity = std::numeric_limits<float>::infinity();

class BadElapsedTime : public testing::TestWithParam<BadFrame> {};

TEST_P(BadElapsedTime, NeitherBreaksNorStallsAnyPatternRisingOrBursting) {
  const BadFrame frame = GetParam();
  for (BurstPattern pattern : kAllBurstPatterns) {
    for (bool bursting : {false, true}) {
      SCOPED_TRACE("pattern " + std::to_string(pattern) + (bursting ? " bursting" : " rising"));
      SeededEmitter seeded(128);
      seeded.emitter.pattern = pattern;
      if (bursting) {
        seeded.BurstWith(pattern);
        seeded.emitter.Update(kFrameSeconds);
      }
      ASSERT_EQ(seeded.emitter.Update(frame.elapsed), S_OK);
      EXPECT_EQ(seeded.emitter.timeStep, frame.finiteStep ? frame.elapsed * 59.988003f : 0.0f);
      EXPECT_TRUE(AllFinite(seeded.emitter)) << "right after the frame";
      // The emitter carries on: normal frames bring a relaunch within a bounded number of calls.
      const int calls = seeded.RunUntilRelaunch(kFrameSeconds, 20000);
      EXPECT_LT(calls, 20000) << "no relaunch";
      EXPECT_TRUE(AllFinite(seeded.emitter)) << "after the relaunch";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BadElapsedTime,
    testing::Values(BadFrame{"Zero", 0.0f, true}, BadFrame{"NegativeFrame", -1.0f / 60, true},
                    BadFrame{"MinusTenSeconds", -10.0f, true}, BadFrame{"TenSeconds", 10.0f, true},
                    BadFrame{"NaN", std::numeric_limits<float>::quiet_NaN(), false},
                    BadFrame{"Infinity", kInfinity, false}, BadFrame{"MinusInfinity", -kInfinity, false},
                    BadFrame{"StepOverflows", 1e38f, false}),
    [](const testing::TestParamInfo<BadFrame>& info) { return std::string(info.param.name); });

// Ten minutes at 60 frames per second with the pattern forced on every launch.
class LongRun : public testing::TestWithParam<BurstPattern> {};

TEST_P(LongRun, TenMinutesAtSixtyFramesPerSecondStayFinite) {
  const BurstPattern pattern = GetParam();
  SeededEmitter seeded(128, 1000 + pattern);
  seeded.emitter.pattern = pattern;
  constexpr int kFrames = 10 * 60 * 60;
  int bursts = 0;
  float largestX = 0.0f, largestY = 0.0f, largestJump = 0.0f;
  for (int frame = 0; frame < kFrames; ++frame) {
    SetTickMilliseconds(static_cast<std::uint32_t>(frame * 1000.0 / 60));
    const int burstBefore = seeded.emitter.burst;
    const float x0 = seeded[5].position.x;
    seeded.emitter.Update(kFrameSeconds);
    if (seeded.emitter.burst == 0) {
      seeded.emitter.pattern = pattern;  // a relaunch drew a pattern of its own
    } else if (burstBefore == 0) {
      ++bursts;
    } else {
      largestJump = std::max(largestJump, std::fabs(seeded[5].position.x - x0));
    }
    ASSERT_TRUE(AllFinite(seeded.emitter)) << "frame " << frame;
    for (std::uint32_t i = 0; i < 128; ++i) {
      ASSERT_GE(seeded[i].alpha, 0.0f);
      ASSERT_LE(seeded[i].alpha, 1.0f);
      largestX = std::max(largestX, std::fabs(seeded[i].position.x));
      largestY = std::max(largestY, std::fabs(seeded[i].position.y));
    }
  }
  EXPECT_GT(bursts, 10);
  // The tangents of the pulsing sphere and the spray are unbounded by design; the figures are for the record.
  std::printf("[ pattern %2d ] %d bursts, largest |x| %.4g, |y| %.4g, largest x jump of particle 5 %.4g\n", pattern,
              bursts, largestX, largestY, largestJump);
}

INSTANTIATE_TEST_SUITE_P(Patterns, LongRun, testing::ValuesIn(kAllBurstPatterns),
                         [](const testing::TestParamInfo<BurstPattern>& info) {
                           return PatternName(info.param);
                         });

TEST(LongRun, TenMinutesOfEightEmittersWithTheirOwnPatternsStayFinite) {
  SetTickMilliseconds(0);
  SeedRandom(20261218);
  Emitter emitters[8];
  SeedRandom(20261218);
  for (Emitter& emitter : emitters) ASSERT_EQ(emitter.Create(128), S_OK);
  for (int frame = 0; frame < 10 * 60 * 60; ++frame) {
    SetTickMilliseconds(static_cast<std::uint32_t>(frame * 1000.0 / 60));
    for (Emitter& emitter : emitters) {
      emitter.Update(kFrameSeconds);
      ASSERT_TRUE(AllFinite(emitter)) << "frame " << frame;
    }
  }
  for (Emitter& emitter : emitters) emitter.FreeParticles();
}

}  // namespace
