// Emitter::Update: rise and burst timing, fades and relaunch, the comet trails, the wave, the pulsing sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "emitter_fixture.h"

namespace {

// Steps a seeded emitter through Update calls and compares its fields and particles with values
// worked out by hand, or from a copy taken before the call. A launch goes through three states in
// order: it rises with burst 0, fades with burst 1 and life falling from 1 to 0, then relaunches
// on the call that finds no life left. Motion and fading scale with timeStep, so passing
// kOneStepSeconds makes it 1 and per-call amounts equal per-step rates. Tests that predict a
// random draw or a wobble must set the seed or the tick count before the Update they check.
TEST(Update, TimeStepIsElapsedTimesStepsPerSecond) {
  SeededEmitter seeded(4);
  for (float elapsed : {kOneStepSeconds, 0.0f, 0.5f, 1.0f, 0.001f}) {
    seeded.emitter.Update(elapsed);
    EXPECT_EQ(seeded.emitter.timeStep, elapsed * 59.988003f) << "elapsed " << elapsed;
  }
  seeded.emitter.Update(kOneStepSeconds);
  EXPECT_EQ(seeded.emitter.timeStep, 1.0f) << "the tests' unit step";
}

// ---- Rise and burst ------------------------------------------------------------------------------------------

struct RiseCase {
  // Also used as the test name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  float burstHeight;
  int burstCall;  // the Update call (counted from 1) that bursts, at one step per call
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// RiseCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const RiseCase& c, std::ostream* stream) {
  *stream << c.name << ": bursts at " << c.burstHeight << " on call " << c.burstCall;
}

class RiseAndBurst : public testing::TestWithParam<RiseCase> {};

TEST_P(RiseAndBurst, RocketRisesHalfAUnitPerStepAndBurstsOnTheCallAfterReachingItsHeight) {
  const RiseCase c = GetParam();
  SeededEmitter seeded(16);
  seeded.emitter.pattern = Sphere;
  seeded.emitter.burstHeight = c.burstHeight;
  // Covers the calls before the burst. With burstCall 1 the body never runs, and the checks below
  // start from the launch position.
  for (int call = 1; call < c.burstCall; ++call) {
    SCOPED_TRACE(testing::Message() << "call = " << call);
    seeded.emitter.Update(kOneStepSeconds);
    // ASSERT rather than EXPECT: after an early burst the height checks below would compare
    // against a motion that has ended.
    ASSERT_EQ(seeded.emitter.burst, 0) << "call " << call;
    // Exact comparison works because 5 and multiples of 0.5 have exact float values, so repeated
    // adding gathers no rounding error.
    EXPECT_EQ(seeded[15].position.y, 5.0f + 0.5f * call) << "call " << call;
    EXPECT_EQ(seeded[15].position.y, seeded[0].position.y);
    EXPECT_EQ(seeded.emitter.life, 1.0f);
    EXPECT_EQ(seeded[7].alpha, 1.0f);
    if (testing::Test::HasFailure()) break;  // the first failing call is enough
  }
  // Must be read before the next Update, which both bursts and moves the particles away from this
  // point.
  const float burstY = seeded[0].position.y;
  seeded.emitter.Update(kOneStepSeconds);
  EXPECT_EQ(seeded.emitter.burst, 1) << "call " << c.burstCall;
  // The burst call applies no rising motion: each particle is one step of its new velocity from the burst point.
  EXPECT_FLOAT_EQ(seeded[3].position.y, burstY + seeded[3].velocity.y);
}

// After n calls the rocket is at 5 + 0.5n. Height 16 is met exactly at n = 22, so call 23 bursts;
// 16.2 is first passed at n = 23 (16.5), so call 24 does; 50 needs n = 90. A height of 5 is
// already met at launch, so the first call bursts.
INSTANTIATE_TEST_SUITE_P(Heights, RiseAndBurst,
                         testing::Values(RiseCase{"LandsExactlyOn16", 16.0f, 23}, RiseCase{"Overshoots16_2", 16.2f, 24},
                                         RiseCase{"AtOrBelowTheLaunchBurstsAtOnce", 5.0f, 1},
                                         RiseCase{"LandsExactlyOn50", 50.0f, 91}),
                         [](const testing::TestParamInfo<RiseCase>& info) { return std::string(info.param.name); });

TEST(Update, OneSecondFrameJumpsWithoutSubStepping) {
  SeededEmitter seeded(16);
  seeded.emitter.pattern = Sphere;
  seeded.emitter.burstHeight = 16.0f;
  seeded.emitter.Update(1.0f);
  const float step = 59.988003f;
  // 5 + 0.5 * 59.988 is about 34.99, far above 16. The height is tested against the position at
  // the start of a call, so the overshoot is neither clamped nor noticed until the next one.
  EXPECT_EQ(seeded[0].position.y, 5.0f + 0.5f * step) << "one jump past the burst height";
  EXPECT_EQ(seeded.emitter.burst, 0);
  seeded.emitter.Update(1.0f);
  EXPECT_EQ(seeded.emitter.burst, 1) << "bursts where it is";
  seeded.emitter.Update(1.0f);
  // Only the third call fades: 1 - 0.005 * 59.988 is about 0.70. The burst call before it took
  // nothing from life, or this would be about 0.40.
  EXPECT_FLOAT_EQ(seeded.emitter.life, 1.0f - 0.005f * step) << "0.3 of life in one call";
  EXPECT_FLOAT_EQ(seeded[5].alpha, seeded.emitter.life);
}

// ---- Fade and relaunch ---------------------------------------------------------------------------------------

struct FadeCase {
  BurstPattern pattern;
  std::uint32_t count;
  // The inverse of the fade rate: 200 calls mean 0.005 per step and 500 mean 0.002. Comets is
  // listed with two counts because its rate depends on the particle count.
  int fadeCalls;  // calls after the burst call until life is 0, at one step per call
};

void PrintTo(const FadeCase& c, std::ostream* stream) {
  *stream << PatternName(c.pattern) << " of " << c.count << " particles, fading over " << c.fadeCalls << " calls";
}

class FadeAndRelaunch : public testing::TestWithParam<FadeCase> {};

TEST_P(FadeAndRelaunch, LifeFallsAtThePatternRateToExactlyZeroThenTheNextCallRelaunches) {
  const FadeCase c = GetParam();
  SeededEmitter seeded(c.count);
  seeded.BurstWith(c.pattern);
  int calls = 0;
  float previousLife = seeded.emitter.life;
  // The cap of 2000 is four times the longest expected fade, so a life that stops falling fails
  // the checks instead of hanging the test.
  while (seeded.emitter.life > 0.0f && calls < 2000) {
    seeded.emitter.Update(kOneStepSeconds);
    ++calls;
    ASSERT_GE(seeded.emitter.life, 0.0f);
    // Strictly less, so the last step, which is cut off at 0, must still lower life.
    ASSERT_LT(seeded.emitter.life, previousLife);
    previousLife = seeded.emitter.life;
    // Particle 0 is a head in the trail patterns, so its alpha equals life there too; comet links
    // further back are dimmer.
    ASSERT_EQ(seeded[0].alpha, seeded.emitter.life) << "call " << calls;
  }
  // One call of slack, because subtracting a rounded rate hundreds of times can reach 0 a call
  // early or late.
  EXPECT_NEAR(calls, c.fadeCalls, 1) << "rate " << 1.0 / c.fadeCalls << " per step";
  EXPECT_EQ(seeded.emitter.life, 0.0f);
  EXPECT_EQ(seeded.emitter.burst, 1) << "drawn once more with all alphas 0";
  for (std::uint32_t i = 0; i < c.count; ++i) ASSERT_EQ(seeded[i].alpha, 0.0f) << "particle " << i;

  // Half a second gives a step of about 29.99, which can't be confused with the 1 left by the loop
  // above. It would also move a rocket by about 15 units, so the position check below would show
  // any motion.
  seeded.emitter.Update(0.5f);
  EXPECT_EQ(seeded.emitter.timeStep, 0.5f * 59.988003f) << "stored in the relaunching call too";
  EXPECT_EQ(seeded.emitter.burst, 0);
  EXPECT_EQ(seeded.emitter.life, 1.0f);
  EXPECT_EQ(seeded[0].position.y, 5.0f) << "the relaunching call moves nothing";
}

INSTANTIATE_TEST_SUITE_P(Patterns, FadeAndRelaunch,
                         testing::Values(FadeCase{Sphere, 128, 200}, FadeCase{Cascade, 128, 200},
                                         FadeCase{Knot, 128, 200}, FadeCase{TiltedDisc, 128, 200},
                                         FadeCase{FlatBurst, 128, 200}, FadeCase{Spray, 128, 200},
                                         FadeCase{Comets, 128, 500}, FadeCase{Comets, 8, 200},
                                         FadeCase{PulsingSphere, 128, 500}, FadeCase{Wave, 128, 500}),
                         [](const testing::TestParamInfo<FadeCase>& info) {
                           // The count is part of the name because Comets occurs twice and
                           // GoogleTest requires unique names within a suite.
                           return PatternName(info.param.pattern) + std::to_string(info.param.count);
                         });

TEST(Update, NaNLifeRelaunches) {
  SeededEmitter seeded(4);
  seeded.BurstWith(Sphere);
  // Every ordered comparison with NaN is false, so a relaunch condition of the form "life <= 0"
  // would never fire and the burst would go on with NaN alphas. The condition has to treat NaN as
  // no life left.
  seeded.emitter.life = std::nanf("");
  seeded.emitter.Update(kOneStepSeconds);
  EXPECT_EQ(seeded.emitter.burst, 0);
  EXPECT_EQ(seeded.emitter.life, 1.0f);
}

// ---- Elapsed time 0 ------------------------------------------------------------------------------------------

TEST(Update, ZeroStepMovesNothingButTrailsStillFollowAndRelaunchStillHappens) {
  for (BurstPattern pattern : kAllBurstPatterns) {
    SCOPED_TRACE("pattern " + std::to_string(pattern));
    SeededEmitter seeded(128);
    seeded.BurstWith(pattern);
    // Three unit steps first pull followers and leaders apart; straight after the burst, a link
    // that failed to follow might go unnoticed.
    for (int i = 0; i < 3; ++i) seeded.emitter.Update(kOneStepSeconds);
    const float life = seeded.emitter.life;
    const std::vector<Particle> before = seeded.Snapshot();
    seeded.emitter.Update(0.0f);
    EXPECT_EQ(seeded.emitter.timeStep, 0.0f);
    EXPECT_EQ(seeded.emitter.life, life);
    for (std::uint32_t i = 0; i < 128; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      const Particle& p = seeded[i];
      // Comets has 8 heads and Wave has 2, so the particles from those indices on are followers.
      // Comet 16 follows 8, which itself follows 0.
      if ((pattern == Comets && i >= 8) || (pattern == Wave && i >= 2)) {
        // Trail links take over their leaders' positions from before this call.
        const std::uint32_t leader = pattern == Comets ? i - 8 : i - 2;
        // A wave follower takes only y from its leader, so x is compared for Comets alone.
        if (pattern == Comets) {
          EXPECT_EQ(p.position.x, before[leader].position.x) << "particle " << i;
        }
        EXPECT_EQ(p.position.y, before[leader].position.y) << "particle " << i;
      } else {
        EXPECT_EQ(p.position.x, before[i].position.x) << "particle " << i;
        EXPECT_EQ(p.position.y, before[i].position.y) << "particle " << i;
      }
      EXPECT_EQ(p.position.z, before[i].position.z) << "particle " << i;
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
  }
  SeededEmitter faded(4);
  faded.BurstWith(Sphere);
  // Set directly, so the relaunch depends on the life found at the start of the call and not on a
  // fade step, which would be 0 here.
  faded.emitter.life = 0.0f;
  faded.emitter.Update(0.0f);
  EXPECT_EQ(faded.emitter.burst, 0) << "life 0 relaunches even with no time passed";
}

// ---- Comets --------------------------------------------------------------------------------------------------

TEST(MoveComets, EachLinkFollowsItsHeadOneCallLaterWithAlphaFiveHundredthsLower) {
  SeededEmitter seeded(128);
  seeded.BurstWith(Comets);
  // 128 particles form 16 links per head, so the last link lags 15 calls. The history must be at
  // least that long; with 40 calls the oldest entry read is 25.
  constexpr int kCalls = 40;
  std::vector<std::vector<Float3>> headHistory;  // head positions before each call
  for (int call = 0; call < kCalls; ++call) {
    SCOPED_TRACE(testing::Message() << "call = " << call);
    std::vector<Float3> heads;
    for (std::uint32_t h = 0; h < 8; ++h) heads.push_back(seeded[h].position);
    headHistory.push_back(heads);
    // A copy, not a reference, because Update overwrites the particle and the expected values need
    // its old phase and position.
    const Particle head = seeded[2];
    seeded.emitter.Update(kOneStepSeconds);
    // Heads curl in x and y with the sine and cosine of their phase; z stays.
    EXPECT_FLOAT_EQ(seeded[2].position.x, head.position.x + std::sin(head.phase) * head.velocity.x * 0.5f);
    EXPECT_FLOAT_EQ(seeded[2].position.y, head.position.y + std::cos(head.phase) * head.velocity.y * 0.5f);
    // The phase advances after the move: the sine and cosine above use the value from before the
    // call.
    EXPECT_FLOAT_EQ(seeded[2].phase, head.phase + head.phaseRate);
    if (testing::Test::HasFailure()) break;  // the first failing call is enough
  }
  const float life = seeded.emitter.life;
  for (std::uint32_t i = 0; i < 128; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    // Heads are interleaved: particle 19 belongs to head 3 (19 % 8) and is its link 2 (19 / 8).
    const std::uint32_t head = i % 8, link = i / 8;
    SCOPED_TRACE("particle " + std::to_string(i));
    EXPECT_EQ(seeded[i].position.z, -40.0f) << "the pattern stays in the launch plane";
    // After 40 calls at 0.002 life is about 0.92, so even link 15 keeps about 0.17 and the clamp
    // at 0 isn't reached. The next test covers it.
    EXPECT_NEAR(seeded[i].alpha, std::max(0.0f, life - 0.05f * link), 1e-5f);
    if (link > 0) {
      // Entry n holds the heads before call n, counted from 0. Link 1 shows the head as it was
      // before the last call, entry 39; link 2 shows entry 38.
      const Float3 then = headHistory[kCalls - link][head];
      EXPECT_EQ(seeded[i].position.x, then.x);
      EXPECT_EQ(seeded[i].position.y, then.y);
    }
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

TEST(MoveComets, LinkAlphasStopAtZeroLateInTheBurst) {
  SeededEmitter seeded(128);
  seeded.BurstWith(Comets);
  while (seeded.emitter.life > 0.3f) seeded.emitter.Update(kOneStepSeconds);
  // With life just at or below 0.3, link 7 would come to about -0.05 without the clamp. Heads are
  // left out because their alpha is life itself.
  for (std::uint32_t i = 8; i < 128; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_GE(seeded[i].alpha, 0.0f);
    EXPECT_NEAR(seeded[i].alpha, std::max(0.0f, seeded.emitter.life - 0.05f * (i / 8)), 1e-5f) << "particle " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

// ---- Wave ----------------------------------------------------------------------------------------------------

TEST(MoveWave, LineSpreadsForAbout116StepsThenHoldsItsWidth) {
  SeededEmitter seeded(128);
  seeded.BurstWith(Wave);
  int lastSpreadingCall = 0;
  // 300 calls stay within the 500-call fade of this pattern, so no relaunch puts the line back and
  // counts as movement.
  for (int call = 1; call <= 300; ++call) {
    SCOPED_TRACE(testing::Message() << "call = " << call);
    // The wobble reads the tick count and not the elapsed time, so the clock has to be moved by
    // hand, here 17 ms per call.
    SetTickMilliseconds(static_cast<std::uint32_t>(call * 17));
    const std::vector<Particle> before = seeded.Snapshot();
    seeded.emitter.Update(kOneStepSeconds);
    bool anyMoved = false;
    for (std::uint32_t i = 0; i < 128; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      const float dx = seeded[i].position.x - before[i].position.x;
      // Particles that have stopped give exactly 0 and have no direction to check.
      if (dx != 0.0f) {
        anyMoved = true;
        EXPECT_EQ(dx > 0, i % 2 == 0) << "even particles go to +x, odd ones to -x";
      }
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
    if (anyMoved) lastSpreadingCall = call;
    if (testing::Test::HasFailure()) break;  // the first failing call is enough
  }
  EXPECT_GE(lastSpreadingCall, 114);
  EXPECT_LE(lastSpreadingCall, 118);
  EXPECT_GE(std::fabs(seeded[127].position.x - seeded[126].position.x), 7.0f);
}

TEST(MoveWave, HeadsWobbleWithTheTickCountAndTheLineCarriesItBack) {
  // At 1178 ms the angle is 4.712 rad, next to the sine's trough, so the table covers a zero, a
  // positive and a negative wobble.
  struct TickCase {
    std::uint32_t milliseconds;
    bool wobbles;
  };
  // 0.004 rad per ms: 0 ms is a zero of the sine, 393 ms is just past its crest.
  for (const TickCase tick : {TickCase{0, false}, TickCase{393, true}, TickCase{1178, true}}) {
    SCOPED_TRACE("tick " + std::to_string(tick.milliseconds));
    SeededEmitter seeded(128);
    seeded.BurstWith(Wave);
    SetTickMilliseconds(tick.milliseconds);
    const std::vector<Particle> before = seeded.Snapshot();
    const std::vector<int> draws = DrawsAfterSeed(99, 2);
    // Seeded again after the burst, so that Update consumes draws[0] and leaves draws[1] as the
    // next number.
    SeedRandom(99);
    seeded.emitter.Update(kOneStepSeconds);
    EXPECT_EQ(RandomNumber(), draws[1]) << "one draw per call";
    // The factor is 1/32767 in single precision, so the amplitude runs from 0.2 for a draw of 0 to
    // 0.5 for 32767.
    const float amplitude = 0.2f + static_cast<float>(draws[0]) * 3.0518509e-05f * 0.3f;
    const float wobble =
        amplitude * std::sin(static_cast<float>(tick.milliseconds * 0.004)) * 0.45f;
    for (std::uint32_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      EXPECT_FLOAT_EQ(seeded[i].position.y, before[i].position.y + wobble + 0.05f);
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
    // Checks the table itself: were the wobble 0 in each case, the comparisons above would pass
    // without testing it.
    EXPECT_EQ(wobble != 0.0f, tick.wobbles);
    for (std::uint32_t i = 2; i < 128; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      // Followers take the y from before the call of the particle two places ahead, plus the
      // common rise of 0.05. They add no wobble of their own, so a head's wobble travels back one
      // pair per call.
      EXPECT_FLOAT_EQ(seeded[i].position.y, before[i - 2].position.y + 0.05f) << "particle " << i;
      EXPECT_FLOAT_EQ(seeded[i].position.z, before[i].position.z - 0.002f);
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
  }
}

// ---- Pulsing sphere ------------------------------------------------------------------------------------------

TEST(MovePulsing, MovesBySurgeTimesVelocityInXAndYOnly) {
  // 100 particles end in a part block of the tangent computation.
  for (std::uint32_t count : {128u, 100u, 2u}) {
    SCOPED_TRACE(std::to_string(count) + " particles");
    SeededEmitter seeded(count);
    seeded.BurstWith(PulsingSphere);
    for (int call = 0; call < 5; ++call) {
      SCOPED_TRACE(testing::Message() << "call = " << call);
      const std::vector<Particle> before = seeded.Snapshot();
      // Two steps per call, because with a step of 1 a missing timeStep factor in the move or the
      // phase would not show.
      seeded.emitter.Update(2.0f * kOneStepSeconds);
      const float step = seeded.emitter.timeStep;
      for (std::uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "i = " << i);
        const Particle& p = before[i];
        // Taken from the phase before the call, as the particles move first and the phase advances
        // afterwards.
        const float surge = std::tan(p.phase);
        EXPECT_FLOAT_EQ(seeded[i].position.x, p.position.x + surge * p.velocity.x * step * 0.5f);
        EXPECT_FLOAT_EQ(seeded[i].position.y, p.position.y + surge * p.velocity.y * step * 0.5f);
        EXPECT_EQ(seeded[i].position.z, p.position.z);
        EXPECT_FLOAT_EQ(seeded[i].phase, p.phase + p.phaseRate * step);
        EXPECT_EQ(seeded[i].alpha, seeded.emitter.life);
        if (testing::Test::HasFailure()) break;  // the first failing i is enough
      }
      if (testing::Test::HasFailure()) break;  // the first failing call is enough
    }
  }
}

}  // namespace
