// The frame step of the front ends' loops over a clock the test moves by hand: what each frame simulates, the tick
// count it gives the wave pattern, unseen time, the statistics lines' moments and the end of a reproducible run.
#include <gtest/gtest.h>

#include <vector>

#include "core/frame_step.h"
#include "core/reproducible_frames.h"

namespace {

// A 1 MHz counter and its milliseconds, set by the test; the machine has been up for a while.
std::int64_t microseconds = 0;

bool FakeFrequency(std::int64_t* perSecond) {
  *perSecond = 1000000;
  return true;
}
std::int64_t FakeCounter() { return microseconds; }
std::uint32_t FakeMilliseconds() { return static_cast<std::uint32_t>(microseconds / 1000); }
const TimerClock kFakeClock = {FakeFrequency, FakeCounter, FakeMilliseconds};

void Advance(double seconds) { microseconds += static_cast<std::int64_t>(seconds * 1000000.0); }

class FrameStepTest : public ::testing::Test {
 protected:
  void SetUp() override { microseconds = 7200 * 1000000ll; }
};

TEST_F(FrameStepTest, OnTheClockAFrameSimulatesTheTimeSinceTheLastAndReadsTheClocksTicks) {
  FrameStep step(kFakeClock, 0);
  step.Start();
  EXPECT_FALSE(step.reproducible());
  Advance(0.025);
  FrameTime frame = step.Next();
  EXPECT_NEAR(frame.elapsedSeconds, 0.025f, 1e-6f);
  EXPECT_EQ(frame.tickMilliseconds, 7200025u);
  step.FrameDrawn();
  Advance(0.010);
  frame = step.Next();
  EXPECT_NEAR(frame.elapsedSeconds, 0.010f, 1e-6f);
  EXPECT_EQ(frame.tickMilliseconds, 7200035u);
  step.FrameDrawn();
  EXPECT_EQ(step.framesDrawn(), 2u);
  EXPECT_FALSE(step.Done());  // a show on the clock runs until its front end ends it
}

TEST_F(FrameStepTest, AReproducibleRunSimulatesASixtiethASecondAFrameWhateverTheClockSays) {
  FrameStep step(kFakeClock, 3);
  step.Start();
  EXPECT_TRUE(step.reproducible());
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(step.Done());
    Advance(i == 1 ? 5.0 : 0.001);  // a slow machine, then a stall: neither shows in the frames
    const FrameTime frame = step.Next();
    EXPECT_EQ(frame.elapsedSeconds, kReproducibleFrameSeconds);
    EXPECT_EQ(frame.tickMilliseconds, ReproducibleTickMilliseconds(i));
    step.FrameDrawn();
  }
  EXPECT_TRUE(step.Done());
  EXPECT_EQ(step.framesDrawn(), 3u);
}

TEST_F(FrameStepTest, TimeTheShowCouldNotBeSeenIsNotSimulated) {
  FrameStep step(kFakeClock, 0);
  step.Start();
  Advance(0.016);
  step.Next();
  step.FrameDrawn();
  EXPECT_FALSE(step.DrawsWhile(false));
  Advance(30.0);  // hidden for half a minute
  step.SkipUnseenTime();
  Advance(0.020);
  EXPECT_NEAR(step.Next().elapsedSeconds, 0.020f, 1e-6f);
}

TEST_F(FrameStepTest, OnlyAReproducibleRunDrawsWhileItCannotBeSeen) {
  EXPECT_TRUE(FrameStep(kFakeClock, 0).DrawsWhile(true));
  EXPECT_FALSE(FrameStep(kFakeClock, 0).DrawsWhile(false));
  EXPECT_TRUE(FrameStep(kFakeClock, 10).DrawsWhile(true));
  EXPECT_TRUE(FrameStep(kFakeClock, 10).DrawsWhile(false));
}

TEST_F(FrameStepTest, StatisticsAreDueOnTheFirstFrameAndThenOnceTheRateIsMeasuredAfterASecond) {
  FrameStep step(kFakeClock, 0);
  step.Start();
  // Frames every 1/50 s: the first is due at once (with no rate yet), the next only after more than a second.
  std::vector<std::uint32_t> due;
  for (std::uint32_t frame = 0; frame < 120; ++frame) {
    Advance(0.02);
    step.Next();
    if (step.StatsDue()) due.push_back(frame);
    step.FrameDrawn();
  }
  ASSERT_EQ(due.size(), 3u);
  EXPECT_EQ(due[0], 0u);
  EXPECT_EQ(due[1], 50u);  // 51 passes in 1.02 s
  EXPECT_NEAR(step.framesPerSecond(), 50.0f, 0.5f);
  EXPECT_GT(due[2], due[1] + 49);
}

}  // namespace
