// The web page's parameters, read from the query of its address: the web form of the Linux hack's options.
// Portable: the page's front end hands it location.search; the native suite "web" tests it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PageOptions {
  bool seeded = false;  // seed=N given
  std::uint32_t seed = 0;
  bool showStats = false;    // fps: the statistics lines shown from the start
  std::uint32_t frames = 0;  // frames=N: draw N frames of 1/60 s each, then stop; 0 runs on
  std::vector<std::string> ignored;  // the names of parameters the page does not know, in their order
};

// Reads a query such as "?seed=7&fps&frames=240" (the leading '?' optional, an empty query giving the defaults),
// names and values percent-decoded. seed takes 0 to 4294967295, frames 1 to kMaxReproducibleFrames
// (core/frame_step.h), fps no value (or 1; 0 leaves the lines hidden). A parameter the page does not know is listed
// in options->ignored; a bad value or a parameter given twice gives false with *error saying which.
bool ParsePageOptions(const std::string& query, PageOptions* options, std::string* error);

// The parameters the page takes, one a line, for the page's message about a bad address.
const char* PageParameterHelp();
