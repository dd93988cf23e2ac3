// The process-wide frame timer on the platform's clocks.
#include <gtest/gtest.h>

#include <windows.h>

#include "shell/frame_timer.h"

namespace {

TEST(FrameTimerPlatform, StartBeginsAtZeroAndRunTimeFollowsTheClock) {
  FrameTimer(TIMER_START);
  EXPECT_LT(FrameTimer(TIMER_READ_RUN_TIME), 0.05) << "application time starts near zero, not at the uptime";
  const double clockBefore = FrameTimer(TIMER_READ_CLOCK);
  FrameTimer(TIMER_READ_ELAPSED);
  Sleep(50);
  const double elapsed = FrameTimer(TIMER_READ_ELAPSED);
  EXPECT_GT(elapsed, 0.03);
  EXPECT_LT(elapsed, 2.0);
  EXPECT_GT(FrameTimer(TIMER_READ_CLOCK), clockBefore);
}

TEST(FrameTimerPlatform, UnknownCommandsReturnMinusOne) {
  EXPECT_EQ(FrameTimer(7), -1.0);
  EXPECT_EQ(FrameTimer(-1), -1.0);
}

}  // namespace
