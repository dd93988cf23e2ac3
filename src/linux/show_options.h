// The Linux program's command line, in XScreenSaver's conventions: every option also in its single-dash form.
#pragma once

#include <cstdint>
#include <string>

// Where the show draws.
enum class ShowTarget {
  OwnWindow,  // --window: a resizable top-level window titled "Lumiflare" (the default)
  Root,       // --root: the window named in XSCREENSAVER_WINDOW, else the root window
  WindowId,   // --window-id ID: an existing window, as a preview
  Saver,      // --saver (Wayland): above everything on every output, ending on input as the Windows saver does
  Wallpaper,  // --wallpaper (Wayland): the background of every output, taking no input
};

// --x11, --wayland: the window system asked for; Automatic leaves the choice to linux/window_system_choice.h.
enum class WindowSystemRequest { Automatic, X11, Wayland };

// -visual: which visual the window the hack makes for itself has (XScreenSaver's meanings).
enum class VisualChoice {
  Best,              // "best" (the default), "color": a 24-bit visual an OpenGL configuration has
  Default,           // "default": the screen's default visual
  Id,                // a visual id, decimal or 0x hex
  ClassTrueColor,    // the classes by name; OpenGL draws in these first two only,
  ClassDirectColor,  // the others are refused when the show starts
  ClassPseudoColor,
  ClassStaticColor,
  ClassGrayScale,
  ClassStaticGray,   // also "gray", "grey"
  Mono,              // "mono", "monochrome"
};

constexpr std::uint32_t kDefaultDelayMicroseconds = 10000;  // the Windows loop's rest between frames
constexpr std::uint32_t kMaxDelayMicroseconds = 10000000;   // 10 s

struct ShowOptions {
  std::string displayName;  // -display NAME; empty: $DISPLAY
  ShowTarget target = ShowTarget::OwnWindow;
  unsigned long windowId = 0;  // with ShowTarget::WindowId; never 0
  bool showStats = false;      // --fps
  std::uint32_t delayMicroseconds = kDefaultDelayMicroseconds;
  bool seeded = false;  // --seed given
  std::uint32_t seed = 0;
  std::uint32_t frames = 0;  // --frames: stop after this many frames, each 1/60 s of simulated time; 0 runs on
  std::string screenshot;    // --screenshot: PNG file the last of the --frames frames is written to
  VisualChoice visual = VisualChoice::Best;  // -visual, for a window of the hack's own
  unsigned long visualId = 0;                // with VisualChoice::Id
  std::string visualName;                    // -visual's value as given, for messages
  bool privateColormap = true;               // -install (the default) or -noinstall
  bool visualGiven = false;                  // -visual given
  bool colormapGiven = false;                // -install or -noinstall given
  WindowSystemRequest windowSystem = WindowSystemRequest::Automatic;
};

enum class ParseOutcome {
  Run,      // options filled in
  Help,     // --help: print the usage, exit 0
  Version,  // --version: print "lumiflare <version>", exit 0
  Error,    // *error says what was wrong: print it and the usage, exit 1
};

// Reads argv[1..argc-1]. A later target option replaces an earlier one (XScreenSaver adds its own to a command).
ParseOutcome ParseShowOptions(int argc, const char* const* argv, ShowOptions* options, std::string* error);

// A window id as XScreenSaver writes one (XSCREENSAVER_WINDOW, --window-id): decimal or 0x hex, 1 to 0x1FFFFFFF
// (X's 29-bit ids), nothing else. False for anything else.
bool ParseWindowId(const char* text, unsigned long* id);

// The usage text, ending in a newline.
const char* ShowUsage();

// "lumiflare <version>" with a newline.
std::string ShowVersionLine();
