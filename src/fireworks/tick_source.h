// The millisecond tick count the wave rule reads: the system's uptime clock on Windows, a set value natively.
#pragma once

#include <cstdint>

// Milliseconds since the system started; wraps after 2^32 ms.
std::uint32_t ReadTickMilliseconds();

#ifndef _WIN32
// A build without the platform clock reads this value (0 until set); tests set it to make the wave reproducible.
void SetTickMilliseconds(std::uint32_t milliseconds);
#endif
