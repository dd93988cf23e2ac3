// Frame timer arithmetic: the counter path on 64-bit ticks and the fallback path on double seconds.
#include "core/frame_timer.h"

namespace {

// Advance steps a stopped timer by a tenth of a second; the fallback adds the single-precision constant.
constexpr double kAdvanceSeconds = static_cast<double>(0.1f);

// A stopped timer answers with its frozen stop time, except here: Start needs the live clock to
// work out how long the pause lasted, and the clock read reports real time.
bool ReadsStopTime(std::int32_t command) { return command != TIMER_START && command != TIMER_READ_CLOCK; }

double RunCounterPath(FrameTimerState& s, const TimerClock& clock, std::int32_t command) {
  std::int64_t now = (s.stopTicks != 0 && ReadsStopTime(command)) ? s.stopTicks : clock.queryCounter();
  const double perSecond = static_cast<double>(s.ticksPerSecond);
  switch (command) {
    case TIMER_RESET:
      s.stopTicks = 0;
      s.stopped = 0;
      s.baseTicks = now;
      s.lastTicks = now;
      return 0.0;
    case TIMER_START:
      // Moves the base forward by the length of the pause, so run time resumes where it stopped:
      // base 100, stopped at 400, started at 600 gives base 300, and run time is again 300 ticks.
      // On a fresh timer stop and base are both 0, so the base becomes now.
      if (s.stopped) s.baseTicks += now - s.stopTicks;
      s.stopTicks = 0;
      s.stopped = 0;
      s.lastTicks = now;
      return 0.0;
    case TIMER_STOP:
      // Stopping a stopped timer keeps its stop time: now already is the stop time then.
      s.stopTicks = now;
      s.lastTicks = now;
      s.stopped = 1;
      return 0.0;
    case TIMER_ADVANCE:
      // On a stopped timer the last mark stays at the stop time, so the next elapsed read returns
      // this step: at 1000 ticks per second, 100 ticks or 0.1 s.
      s.stopTicks += s.ticksPerSecond / 10;
      return 0.0;
    case TIMER_READ_CLOCK:
      return static_cast<double>(now) / perSecond;
    case TIMER_READ_RUN_TIME:
      return static_cast<double>(now - s.baseTicks) / perSecond;
    case TIMER_READ_ELAPSED: {
      const std::int64_t delta = now - s.lastTicks;
      // Reading consumes the interval: a second elapsed read on a timer that is still stopped
      // returns 0.
      s.lastTicks = now;
      return static_cast<double>(delta) / perSecond;
    }
    default:
      return -1.0;
  }
}

double RunFallbackPath(FrameTimerState& s, const TimerClock& clock, std::int32_t command) {
  double now = (s.stopSeconds != 0.0 && ReadsStopTime(command))
                   ? s.stopSeconds
                   : static_cast<double>(clock.milliseconds()) * 0.001;
  switch (command) {
    case TIMER_RESET:
      s.baseSeconds = now;
      s.lastSeconds = now;
      s.stopped = 0;
      s.stopSeconds = 0.0;
      return 0.0;
    case TIMER_START:
      if (s.stopped) s.baseSeconds += now - s.stopSeconds;
      s.lastSeconds = now;
      s.stopped = 0;
      s.stopSeconds = 0.0;
      return 0.0;
    case TIMER_STOP:
      s.stopSeconds = now;
      s.lastSeconds = now;
      s.stopped = 1;
      return 0.0;
    case TIMER_ADVANCE:
      s.stopSeconds += kAdvanceSeconds;
      return 0.0;
    case TIMER_READ_CLOCK:
      return now;
    case TIMER_READ_RUN_TIME:
      return now - s.baseSeconds;
    case TIMER_READ_ELAPSED: {
      const double delta = now - s.lastSeconds;
      s.lastSeconds = now;
      return delta;
    }
    default:
      return -1.0;
  }
}

}  // namespace

double RunTimerCommand(FrameTimerState& state, const TimerClock& clock, std::int32_t command) {
  if (!state.probed) {
    state.probed = 1;
    std::int64_t frequency = 0;
    // A reported frequency of zero or less also selects the fallback, which keeps the counter path
    // from dividing by zero. The choice is made once per state, so tick marks and second marks are
    // never mixed.
    state.useCounter = clock.queryFrequency(&frequency) && frequency > 0;
    if (state.useCounter) state.ticksPerSecond = frequency;
  }
  if (command < TIMER_RESET || command > TIMER_READ_ELAPSED) return -1.0;
  return state.useCounter ? RunCounterPath(state, clock, command) : RunFallbackPath(state, clock, command);
}
