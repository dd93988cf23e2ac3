// The millisecond tick count of a build without the platform clock: a value that its user sets.
#include "fireworks/tick_source.h"

#ifndef _WIN32

namespace {
std::uint32_t tickMilliseconds = 0;
}  // namespace

std::uint32_t ReadTickMilliseconds() { return tickMilliseconds; }

void SetTickMilliseconds(std::uint32_t milliseconds) { tickMilliseconds = milliseconds; }

#endif
