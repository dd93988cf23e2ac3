// The process-wide frame timer on the platform's clocks.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/frame_timer.h"
#include "support/process_age_win.h"

namespace {

// Other tests of this executable may have started the timer already; either way application time counts from
// a start inside this process, never from the machine's boot.
TEST(FrameTimerPlatform, RunTimeCountsFromAStartInThisProcess) {
  FrameTimer(TIMER_START);
  const double runTime = FrameTimer(TIMER_READ_RUN_TIME);
  EXPECT_GE(runTime, 0.0);
  EXPECT_LE(runTime, ProcessAgeSeconds() + 0.5);
}

TEST(FrameTimerPlatform, ElapsedAndClockFollowRealTime) {
  FrameTimer(TIMER_START);
  const double clockBefore = FrameTimer(TIMER_READ_CLOCK);
  const double runBefore = FrameTimer(TIMER_READ_RUN_TIME);
  FrameTimer(TIMER_READ_ELAPSED);
  Sleep(50);
  const double elapsed = FrameTimer(TIMER_READ_ELAPSED);
  EXPECT_GT(elapsed, 0.03);
  EXPECT_LT(elapsed, 2.0);
  EXPECT_GT(FrameTimer(TIMER_READ_CLOCK), clockBefore);
  EXPECT_GT(FrameTimer(TIMER_READ_RUN_TIME), runBefore + 0.03);
}

TEST(FrameTimerPlatform, UnknownCommandsReturnMinusOne) {
  EXPECT_EQ(FrameTimer(7), -1.0);
  EXPECT_EQ(FrameTimer(-1), -1.0);
}

}  // namespace
