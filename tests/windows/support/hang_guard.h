// Bounds a test that could hang: if the guarded scope has not ended after the given time, the process reports
// the test's name and ends with exit code 3, so that a hang is a clear failure instead of a long timeout.
#pragma once

#include <windows.h>

class HangGuard {
 public:
  HangGuard(const char* what, DWORD milliseconds);
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  static DWORD WINAPI Watch(void* self);
  const char* what_;
  DWORD milliseconds_;
  HANDLE done_;
  HANDLE thread_;
};
