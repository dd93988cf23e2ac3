// The signals that end the show: SIGTERM (the usual end), SIGINT (Ctrl+C) and SIGHUP (its terminal or session
// gone), each noted in a flag and written to a pipe so that a wait on the X connection wakes at once.
#include "linux/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
int wakePipe[2] = {-1, -1};

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnStopSignal(int) {
  stopRequested = 1;
  const char byte = 1;
  // Nonblocking: a full pipe already wakes every wait, so a lost byte loses nothing.
  if (write(wakePipe[1], &byte, 1) < 0) {
  }
}

}  // namespace

void InstallStopSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a signal cuts a wait short
  for (int number : kStopSignals) sigaction(number, &action, nullptr);
}

bool StopRequested() { return stopRequested != 0; }

int StopSignalDescriptor() { return wakePipe[0]; }
