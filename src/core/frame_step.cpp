// The frame step over the frame timer's commands and the reproducible-run clock.
#include "core/frame_step.h"

#include "core/reproducible_frames.h"

// Picks the time source for every frame. A reproducible run derives step and tick count from the
// count of drawn frames alone, while a clock run reads the timer, whose elapsed time is measured
// from the mark Start leaves, so Start comes before the first Next.
FrameStep::FrameStep(const TimerClock& clock, std::uint32_t reproducibleFrames)
    : clock_(clock), reproducibleFrames_(reproducibleFrames) {}

float FrameStep::ClockSeconds() { return static_cast<float>(RunTimerCommand(timer_, clock_, TIMER_READ_CLOCK)); }

void FrameStep::Start() {
  RunTimerCommand(timer_, clock_, TIMER_START);
  meter_ = FrameRateMeter{0, ClockSeconds()};
}

// The elapsed read also moves the timer's last mark to now, so discarding its result drops the
// unseen time.
void FrameStep::SkipUnseenTime() { RunTimerCommand(timer_, clock_, TIMER_READ_ELAPSED); }

FrameTime FrameStep::Next() {
  if (reproducible()) return {kReproducibleFrameSeconds, ReproducibleTickMilliseconds(framesDrawn_)};
  const float elapsed = static_cast<float>(RunTimerCommand(timer_, clock_, TIMER_READ_ELAPSED));
  return {elapsed, clock_.milliseconds()};
}

bool FrameStep::StatsDue() {
  const bool measured = CountStatsPass(&meter_, ClockSeconds(), &framesPerSecond_);
  return measured || framesDrawn_ == 0;
}
