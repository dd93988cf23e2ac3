// The entry of the Linux program: reads the command line and runs the show.
#include <csignal>
#include <cstdio>
#include <string>

#include "x11/show_loop.h"
#include "x11/show_options.h"
#include "x11/stop_signals.h"

int main(int argc, char** argv) {
  InstallStopSignals();  // first: a signal at any moment of the start-up ends the show cleanly
  // A write to a connection the X server has closed raises SIGPIPE, which would end the hack by the signal before
  // Xlib sees the lost connection; ignored, the write fails, and Xlib's handler reports it (exit 1, with a message).
  std::signal(SIGPIPE, SIG_IGN);
  ShowOptions options;
  std::string error;
  switch (ParseShowOptions(argc, argv, &options, &error)) {
    case ParseOutcome::Help:
      std::fputs(ShowUsage(), stdout);
      return 0;
    case ParseOutcome::Version:
      std::fputs(ShowVersionLine().c_str(), stdout);
      return 0;
    case ParseOutcome::Error:
      std::fprintf(stderr, "lumiflare: %s\n%s", error.c_str(), ShowUsage());
      return 1;
    case ParseOutcome::Run:
      break;
  }
  return RunShow(options);
}
