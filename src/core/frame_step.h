// The frame step every front end's show loop takes, over the clock it injects: how much time a frame simulates
// (1/60 s in a reproducible run, else the clock's time since the last frame), the tick count the wave pattern reads
// for it, the rule that time the show could not be seen is not simulated, when the statistics lines are due, and the
// end of a reproducible run. The front end draws, waits and reads its own events; this is the arithmetic between.
#pragma once

#include <cstdint>

#include "core/frame_timer.h"
#include "core/stats_lines.h"

// The longest reproducible run a front end takes (the hack's --frames, the page's frames=).
constexpr std::uint32_t kMaxReproducibleFrames = 100000000;

// What one frame simulates.
struct FrameTime {
  float elapsedSeconds;            // the scene's step
  std::uint32_t tickMilliseconds;  // the wave pattern's tick count for it (SetTickMilliseconds)
};

class FrameStep {
 public:
  // reproducibleFrames: a run of that many frames of 1/60 s each, whatever the clock says; 0 runs on the clock.
  // The clock outlives the step.
  FrameStep(const TimerClock& clock, std::uint32_t reproducibleFrames);

  // Starts the clock: the first frame's time runs from here.
  void Start();

  bool reproducible() const { return reproducibleFrames_ > 0; }
  std::uint32_t framesDrawn() const { return framesDrawn_; }
  // A reproducible run has drawn all its frames (a run on the clock never has).
  bool Done() const { return reproducible() && framesDrawn_ >= reproducibleFrames_; }

  // Whether the show draws a frame now: a run on the clock only while it can be seen; a reproducible run always,
  // since its time is simulated, not read.
  bool DrawsWhile(bool visible) const { return reproducible() || visible; }
  // The show could not be seen (hidden, or without a context to draw with) since the last frame: that time is
  // dropped, not simulated, and the show goes on where it was.
  void SkipUnseenTime();

  // The time of the frame about to be drawn (frame framesDrawn(), the first being 0).
  FrameTime Next();
  // Counts the frame just drawn, before FrameDrawn, for the frame rate at the clock's time. True when the
  // statistics lines are due again: on the show's first frame, and each time the rate is measured anew (more than a
  // second after the last), framesPerSecond() then holding it.
  bool StatsDue();
  float framesPerSecond() const { return framesPerSecond_; }
  // One more frame drawn.
  void FrameDrawn() { ++framesDrawn_; }

 private:
  float ClockSeconds();

  const TimerClock& clock_;
  std::uint32_t reproducibleFrames_;
  FrameTimerState timer_;
  FrameRateMeter meter_{0, 0.0f};
  float framesPerSecond_ = 0.0f;
  std::uint32_t framesDrawn_ = 0;
};
