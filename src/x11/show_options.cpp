// The Linux program's command line: a table of options, each in its double- and single-dash form.
#include "x11/show_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lumiflare_version.h"

namespace {

// Each kind ties a row of kOptions to a case in ParseShowOptions, whose switch has no default: a
// new option needs all three, or it is accepted and does nothing.
enum class OptionKind { Root, WindowId, Window, Fps, Delay, Seed, Frames, Screenshot, Help, Version };

struct OptionRow {
  const char* name;  // without the dashes
  OptionKind kind;
  // True makes the parser consume the next argument. A case that reads value or calls badValue
  // needs this set, as value stays null otherwise.
  bool takesValue;
};

constexpr OptionRow kOptions[] = {
    {"root", OptionKind::Root, false},         {"window-id", OptionKind::WindowId, true},
    {"window", OptionKind::Window, false},     {"fps", OptionKind::Fps, false},
    {"delay", OptionKind::Delay, true},        {"seed", OptionKind::Seed, true},
    {"frames", OptionKind::Frames, true},      {"screenshot", OptionKind::Screenshot, true},
    {"help", OptionKind::Help, false},         {"version", OptionKind::Version, false},
};

// Strips one or two dashes and compares the whole rest: "-seed" and "--seed" both become "seed",
// while "---seed" leaves "-seed" and matches nothing. Abbreviations and "--seed=5" are not found
// either.
const OptionRow* FindOption(const char* argument) {
  if (argument[0] != '-') return nullptr;
  const char* name = argument[1] == '-' ? argument + 2 : argument + 1;
  for (const OptionRow& row : kOptions) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

// Whole-string unsigned number in base 10, or base 16 after "0x"/"0X"; no sign, no spaces, at most `largest`.
bool ParseUnsigned(const char* text, unsigned long long largest, unsigned long long* value) {
  // A leading zero alone does not mean octal: "010" is ten.
  int base = 10;
  const char* digits = text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  // Catches the empty string and a bare "0x".
  if (digits[0] == '\0') return false;
  // Checked by hand because strtoull itself skips leading spaces and takes a sign; "-1" would come
  // back as a huge number instead of failing.
  for (const char* c = digits; *c != '\0'; ++c) {
    const bool digit = base == 10 ? (*c >= '0' && *c <= '9')
                                  : ((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F'));
    if (!digit) return false;
  }
  // strtoull reports overflow through errno and does not clear it on success, so a stale error
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(digits, &end, base);
  if (errno != 0 || end == nullptr || *end != '\0' || parsed > largest) return false;
  *value = parsed;
  return true;
}

}  // namespace

// Reads left to right, so the last of several targets wins: "--root --window" opens the program's
// own window. Help and version return at once, before later arguments are looked at, but an error
// earlier on the line comes first. After an error, options may be partly filled.
ParseOutcome ParseShowOptions(int argc, const char* const* argv, ShowOptions* options, std::string* error) {
  *options = ShowOptions{};
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const OptionRow* row = FindOption(argument);
    if (row == nullptr) {
      *error = std::string("unknown option \"") + argument + "\"";
      return ParseOutcome::Error;
    }
    const char* value = nullptr;
    if (row->takesValue) {
      if (i + 1 >= argc) {
        *error = std::string(argument) + " needs a value";
        return ParseOutcome::Error;
      }
      // Taken as it stands, even with a leading dash: "--screenshot --fps" names a file "--fps"
      // and shows no statistics.
      value = argv[++i];
    }
    auto badValue = [&](const char* expected) {
      *error = std::string("bad value \"") + value + "\" for " + argument + ": expected " + expected;
      return ParseOutcome::Error;
    };
    unsigned long long number = 0;
    switch (row->kind) {
      case OptionKind::Help:
        return ParseOutcome::Help;
      case OptionKind::Version:
        return ParseOutcome::Version;
      case OptionKind::Root:
        options->target = ShowTarget::Root;
        break;
      case OptionKind::Window:
        options->target = ShowTarget::OwnWindow;
        break;
      case OptionKind::WindowId:
        // X resource ids are 29-bit; 0 is no window.
        if (!ParseUnsigned(value, 0x1FFFFFFFull, &number) || number == 0) {
          return badValue("a window id, decimal or 0x hex, not 0");
        }
        options->target = ShowTarget::WindowId;
        options->windowId = static_cast<unsigned long>(number);
        break;
      case OptionKind::Fps:
        options->showStats = true;
        break;
      case OptionKind::Delay:
        if (!ParseUnsigned(value, kMaxDelayMicroseconds, &number)) {
          // The limit is spelled out here apart from kMaxDelayMicroseconds; change both together.
          return badValue("microseconds, 0 to 10000000");
        }
        options->delayMicroseconds = static_cast<std::uint32_t>(number);
        break;
      case OptionKind::Seed:
        if (!ParseUnsigned(value, 0xFFFFFFFFull, &number)) return badValue("a number, 0 to 4294967295");
        // Kept apart from the number so that "--seed 0" still counts as a seed; RunShow reseeds
        // only when this is set.
        options->seeded = true;
        options->seed = static_cast<std::uint32_t>(number);
        break;
      case OptionKind::Frames:
        if (!ParseUnsigned(value, kMaxFrames, &number) || number == 0) {
          return badValue("a frame count, 1 to 100000000");
        }
        options->frames = static_cast<std::uint32_t>(number);
        framesGiven = true;
        break;
      case OptionKind::Screenshot:
        // An empty name is how the check below and RunShow recognise that no screenshot was asked
        // for.
        if (value[0] == '\0') return badValue("a file name");
        options->screenshot = value;
        break;
    }
  }
  // Checked after the loop so that --screenshot and --frames may come in either order.
  if (!options->screenshot.empty() && !framesGiven) {
    *error = "--screenshot needs --frames N: the screenshot is the last of N frames";
    return ParseOutcome::Error;
  }
  return ParseOutcome::Run;
}

// Written by hand, not built from kOptions, so a new row needs its line here. It ends in a newline
// because main prints it with nothing after it.
const char* ShowUsage() {
  return "usage: lumiflare [options]\n"
         "  --window              its own resizable window (the default)\n"
         "  --root                draw on the window in XSCREENSAVER_WINDOW, else on the root window\n"
         "  --window-id ID        draw into an existing window (decimal or 0x hex), as a preview\n"
         "  --fps                 show the frame rate and the renderer\n"
         "  --delay MICROSECONDS  rest between frames (default 10000)\n"
         "  --seed N              a fixed random seed, for frames that can be reproduced\n"
         "  --frames N            draw N frames of 1/60 s each, then exit\n"
         "  --screenshot FILE     with --frames: write the last frame to FILE as PNG\n"
         "  --help, --version     this text; the version\n"
         "Every option also takes the single-dash form (-root, -window-id ...).\n";
}

std::string ShowVersionLine() { return std::string("lumiflare ") + LUMIFLARE_VERSION + "\n"; }
