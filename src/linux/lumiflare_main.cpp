// The entry of the Linux program: reads the command line and runs the show on the window system chosen for it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "linux/png_file.h"
#include "linux/show_options.h"
#include "linux/stop_signals.h"
#include "linux/window_system_choice.h"
#include "wayland/wayland_show.h"
#include "x11/show_loop.h"

int main(int argc, char** argv) {
  InstallStopSignals();  // first: a signal at any moment of the start-up ends the show cleanly
  // A write to a connection the X server (or the Wayland compositor) has closed raises SIGPIPE, which would end the
  // hack by the signal before the lost connection is seen; ignored, the write fails, and the loop reports it (exit 1,
  // with a message).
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
  WindowSystem system = WindowSystem::X11;
  if (!ChooseWindowSystem(options, {std::getenv("WAYLAND_DISPLAY"), std::getenv("XSCREENSAVER_WINDOW")}, &system,
                          &error)) {
    std::fprintf(stderr, "lumiflare: %s\n%s", error.c_str(), ShowUsage());
    return 1;
  }
  // A screenshot that cannot be written is found now, on either window system, not after the last of many frames.
  if (!options.screenshot.empty() && !CheckPngFileWritable(options.screenshot, &error)) {
    std::fprintf(stderr, "lumiflare: cannot write the screenshot: %s\n", error.c_str());
    return 1;
  }
  return system == WindowSystem::Wayland ? RunWaylandShow(options) : RunShow(options);
}
