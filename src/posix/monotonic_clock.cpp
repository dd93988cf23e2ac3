// The POSIX front ends' clocks over CLOCK_MONOTONIC.
#include "posix/monotonic_clock.h"

#include <ctime>

namespace {

std::int64_t Nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widening tv_sec first keeps the product in 64 bits even where time_t has 32.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool QueryFrequency(std::int64_t* ticksPerSecond) {
  *ticksPerSecond = 1000000000;
  return true;
}

}  // namespace

// The cast wraps to 0 every 2^32 ms, about 49.7 days; unsigned differences stay right across one
// wrap.
std::uint32_t MonotonicMilliseconds() { return static_cast<std::uint32_t>(Nanoseconds() / 1000000); }

const TimerClock kMonotonicClock = {QueryFrequency, Nanoseconds, MonotonicMilliseconds};
