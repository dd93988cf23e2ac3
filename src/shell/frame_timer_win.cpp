// The process-wide frame timer over QueryPerformanceCounter, with timeGetTime as the fallback clock.
#include <windows.h>
#include <mmsystem.h>

#include "core/frame_timer.h"

namespace {

bool QueryFrequency(std::int64_t* ticksPerSecond) {
  LARGE_INTEGER frequency;
  // Without a performance counter, *ticksPerSecond stays unwritten and false is the only signal.
  if (!QueryPerformanceFrequency(&frequency)) return false;
  *ticksPerSecond = frequency.QuadPart;
  return true;
}

std::int64_t QueryCounter() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

// Wraps to 0 after 2^32 ms, about 49.7 days; only unsigned differences survive the wrap.
std::uint32_t Milliseconds() { return timeGetTime(); }

const TimerClock kPlatformClock = {QueryFrequency, QueryCounter, Milliseconds};
// Persists between FrameTimer calls, so all callers share one timer's state.
FrameTimerState processTimer;

}  // namespace

double FrameTimer(std::int32_t command) { return RunTimerCommand(processTimer, kPlatformClock, command); }
