// The millisecond tick count of the wave rule: the system's uptime clock.
#include <windows.h>

#include "fireworks/tick_source.h"

std::uint32_t ReadTickMilliseconds() { return GetTickCount(); }
