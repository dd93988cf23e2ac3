// Frame timer arithmetic on both paths over a clock the test moves by hand.
#include <gtest/gtest.h>

#include "core/frame_timer.h"

namespace {

// The injected clock: a counter at 1 MHz and a millisecond clock, both set by the test.
bool counterPresent = true;
std::int64_t counterTicks = 0;
std::uint32_t clockMilliseconds = 0;
constexpr std::int64_t kTicksPerSecond = 1000000;

// When no counter is present, *perSecond stays unwritten and the false result is what sends the
// timer to its millisecond path.
bool FakeFrequency(std::int64_t* perSecond) {
  if (counterPresent) *perSecond = kTicksPerSecond;
  return counterPresent;
}
std::int64_t FakeCounter() { return counterTicks; }
std::uint32_t FakeMilliseconds() { return clockMilliseconds; }
const TimerClock kFakeClock = {FakeFrequency, FakeCounter, FakeMilliseconds};

// Moves both clocks by the same number of seconds, so one test body exercises either path.
void AdvanceClocks(double seconds) {
  // The casts cut fractions, so the steps used here are whole milliseconds: 0.25 s adds 250000
  // ticks and 250 ms, and both paths see the same time.
  counterTicks += static_cast<std::int64_t>(seconds * kTicksPerSecond);
  clockMilliseconds += static_cast<std::uint32_t>(seconds * 1000.0);
}

class FrameTimerTest : public ::testing::TestWithParam<bool> {
 protected:
  // The clock variables are globals that outlive a test, so they are set again here; state needs
  // no reset because gtest builds a new fixture for each test.
  void SetUp() override {
    counterPresent = GetParam();
    // The machine has been up for a while: application time must not start at the uptime.
    counterTicks = 5000 * kTicksPerSecond;
    clockMilliseconds = 5000 * 1000;
  }
  double Command(std::int32_t command) { return RunTimerCommand(state, kFakeClock, command); }
  FrameTimerState state;
};

TEST_P(FrameTimerTest, FirstStartBeginsApplicationTimeAtZero) {
  Command(TIMER_START);
  EXPECT_DOUBLE_EQ(Command(TIMER_READ_RUN_TIME), 0.0);
  AdvanceClocks(1.5);
  EXPECT_NEAR(Command(TIMER_READ_RUN_TIME), 1.5, 1e-9);
}

TEST_P(FrameTimerTest, ElapsedMeasuresFromThePreviousReading) {
  Command(TIMER_START);
  AdvanceClocks(0.25);
  EXPECT_NEAR(Command(TIMER_READ_ELAPSED), 0.25, 1e-9);
  AdvanceClocks(0.5);
  // Each elapsed reading becomes the start of the next interval, so this gives 0.5 rather than
  // 0.75, and the reading after it gives 0 because the clocks have not moved.
  EXPECT_NEAR(Command(TIMER_READ_ELAPSED), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(Command(TIMER_READ_ELAPSED), 0.0);
}

TEST_P(FrameTimerTest, StoppedTimerFreezesRunTimeButNotTheClock) {
  Command(TIMER_START);
  AdvanceClocks(1.0);
  Command(TIMER_STOP);
  // Both values are read after the stop and before the clocks move, so the 3 s that follow may
  // show in TIMER_READ_CLOCK alone.
  const double frozen = Command(TIMER_READ_RUN_TIME);
  const double clockBefore = Command(TIMER_READ_CLOCK);
  AdvanceClocks(3.0);
  EXPECT_DOUBLE_EQ(Command(TIMER_READ_RUN_TIME), frozen);
  EXPECT_DOUBLE_EQ(Command(TIMER_READ_ELAPSED), 0.0);
  EXPECT_NEAR(Command(TIMER_READ_CLOCK) - clockBefore, 3.0, 1e-9);
}

TEST_P(FrameTimerTest, AdvanceWhileStoppedStepsATenth) {
  Command(TIMER_START);
  AdvanceClocks(1.0);
  Command(TIMER_STOP);
  const double before = Command(TIMER_READ_RUN_TIME);
  Command(TIMER_ADVANCE);
  // The step is a single-precision tenth on the fallback path, about 1.5e-9 above 0.1, so the 1e-9
  // tolerance used elsewhere would be too tight.
  EXPECT_NEAR(Command(TIMER_READ_ELAPSED), 0.1, 1e-7);
  EXPECT_DOUBLE_EQ(Command(TIMER_READ_ELAPSED), 0.0);
  EXPECT_NEAR(Command(TIMER_READ_RUN_TIME) - before, 0.1, 1e-7);
}

TEST_P(FrameTimerTest, StartAfterStopSkipsTheStoppedTime) {
  Command(TIMER_START);
  AdvanceClocks(1.0);
  Command(TIMER_STOP);
  AdvanceClocks(2.0);
  Command(TIMER_STOP);  // stopping again keeps the first stop time
  Command(TIMER_START);
  // Stopped at 1 s and restarted at 3 s, the timer goes on from 1.0. Had the second stop replaced
  // the first stop time, this would read 3.0.
  EXPECT_NEAR(Command(TIMER_READ_RUN_TIME), 1.0, 1e-9);
  AdvanceClocks(0.5);
  EXPECT_NEAR(Command(TIMER_READ_RUN_TIME), 1.5, 1e-9);
}

TEST_P(FrameTimerTest, ResetRestartsApplicationTime) {
  Command(TIMER_START);
  AdvanceClocks(4.0);
  Command(TIMER_RESET);
  EXPECT_DOUBLE_EQ(Command(TIMER_READ_RUN_TIME), 0.0);
  EXPECT_DOUBLE_EQ(Command(TIMER_READ_ELAPSED), 0.0);
}

TEST_P(FrameTimerTest, UnknownCommandsReturnMinusOneAndChangeNothing) {
  Command(TIMER_START);
  AdvanceClocks(1.0);
  const FrameTimerState before = state;
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int,
  // and the list needs one common element type.
  for (std::int32_t command : {7, -1, 100, -2147483647 - 1}) {
    EXPECT_DOUBLE_EQ(Command(command), -1.0) << "command " << command;
  }
  EXPECT_EQ(state.lastTicks, before.lastTicks);
  EXPECT_EQ(state.lastSeconds, before.lastSeconds);
  // A full second is still pending, so none of the refused commands counted as a reading.
  EXPECT_NEAR(Command(TIMER_READ_ELAPSED), 1.0, 1e-9);
}

// Runs every TEST_P above twice, once per path; the lambda turns the parameter into a readable
// suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothPaths, FrameTimerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Counter" : "MillisecondFallback";
                         });

TEST(FrameTimerProbe, ProbesOnceAndKeepsTheFallback) {
  FrameTimerState state;
  counterPresent = false;
  clockMilliseconds = 1000;
  RunTimerCommand(state, kFakeClock, TIMER_START);
  counterPresent = true;  // a counter appearing later is not used
  clockMilliseconds = 3000;
  // The choice made at the first command stays in the state, so the run time comes from the
  // millisecond clock: 3000 - 1000 ms gives 2.0 s.
  EXPECT_EQ(state.useCounter, 0);
  EXPECT_NEAR(RunTimerCommand(state, kFakeClock, TIMER_READ_RUN_TIME), 2.0, 1e-9);
}

TEST(FrameTimerFallback, AdvanceAddsTheSinglePrecisionTenth) {
  FrameTimerState state;
  counterPresent = false;
  clockMilliseconds = 2000;
  RunTimerCommand(state, kFakeClock, TIMER_START);
  RunTimerCommand(state, kFakeClock, TIMER_STOP);
  RunTimerCommand(state, kFakeClock, TIMER_ADVANCE);
  // Start and stop both fall at 2.0 s, so the stop time is exactly that plus the step. The
  // comparison is exact on purpose: a double 0.1 would fail it.
  EXPECT_EQ(state.stopSeconds, 2.0 + static_cast<double>(0.1f));
}

}  // namespace
