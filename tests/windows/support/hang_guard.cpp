// Bounds a test that could hang by ending the process once the guarded scope overruns.
#include "support/hang_guard.h"

#include <cstdio>

// Runs a watcher thread beside the guarded scope, which ends the process unless the destructor
// signals the event in time. The thread starts last because it reads the other members.
HangGuard::HangGuard(const char* what, DWORD milliseconds)
    : what_(what), milliseconds_(milliseconds), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

HangGuard::~HangGuard() {
  SetEvent(done_);
  // The watcher uses this object and the event, so both must outlive it.
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(done_);
}

DWORD WINAPI HangGuard::Watch(void* self) {
  auto* guard = static_cast<HangGuard*>(self);
  if (WaitForSingleObject(guard->done_, guard->milliseconds_) == WAIT_TIMEOUT) {
    std::fprintf(stderr, "HANG: %s did not end within %lu ms\n", guard->what_,
                 static_cast<unsigned long>(guard->milliseconds_));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  return 0;
}
