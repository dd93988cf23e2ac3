// Seconds since the calling process was created, from the system's own process record (tests and stand-in DLLs).
#pragma once

#include <windows.h>

inline double ProcessAgeSeconds() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER from, to;
  from.LowPart = created.dwLowDateTime;
  from.HighPart = created.dwHighDateTime;
  to.LowPart = now.dwLowDateTime;
  to.HighPart = now.dwHighDateTime;
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1e-7;  // FILETIME counts 100 ns units
}
