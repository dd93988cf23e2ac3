// The POSIX front ends' clocks (the Linux hack's, a later one's): the frame timer's clock over CLOCK_MONOTONIC, and a
// millisecond tick from it.
#pragma once

#include <cstdint>

#include "core/frame_timer.h"

// Nanosecond counter (1e9 ticks a second) and milliseconds, both from CLOCK_MONOTONIC.
extern const TimerClock kMonotonicClock;

std::uint32_t MonotonicMilliseconds();
