// The frame timer's commands and its arithmetic over an injected clock; the process-wide timer uses the real one.
#pragma once

#include <cstdint>

enum TimerRequest : std::int32_t {
  TIMER_RESET = 0,
  TIMER_START = 1,
  TIMER_STOP = 2,
  TIMER_ADVANCE = 3,
  TIMER_READ_CLOCK = 4,
  TIMER_READ_RUN_TIME = 5,
  TIMER_READ_ELAPSED = 6,
};

// The clocks the timer reads. The high-resolution counter is probed once; when the probe fails the timer uses
// the millisecond clock for the rest of the process.
struct TimerClock {
  // Returns false when there is no high-resolution counter; otherwise stores its ticks per second.
  bool (*queryFrequency)(std::int64_t* ticksPerSecond);
  std::int64_t (*queryCounter)();
  // Milliseconds of the multimedia clock; wraps after 2^32 ms (nothing is done about it).
  std::uint32_t (*milliseconds)();
};

// The timer's whole state. One process-wide instance backs FrameTimer; tests make their own.
struct FrameTimerState {
  int probed = 0;
  int useCounter = 0;
  std::int64_t ticksPerSecond = 0;
  // Starts set while the stop time is 0, so the first Start makes application time begin at zero.
  int stopped = 1;
  std::int64_t stopTicks = 0;  // counter path: 0 while running
  std::int64_t lastTicks = 0;
  std::int64_t baseTicks = 0;
  double stopSeconds = 0.0;  // fallback path: 0.0 while running
  double lastSeconds = 0.0;
  double baseSeconds = 0.0;
};

// Runs one command against the given state and clock. Returns seconds, or -1.0 for an unknown command (which
// changes nothing beyond the one-time probe).
double RunTimerCommand(FrameTimerState& state, const TimerClock& clock, std::int32_t command);

// The process-wide timer over the platform's clocks (performance counter, else timeGetTime). Windows build only.
double FrameTimer(std::int32_t command);
