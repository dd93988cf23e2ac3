// The Linux program's command line: a table of options, each in its double- and single-dash form.
#include "linux/show_options.h"

#include <strings.h>

#include <cstring>

#include "core/frame_step.h"
#include "core/number_text.h"
#include "lumiflare_version.h"

namespace {

// Turns the argument list into a ShowOptions by table lookup. FindOption strips the dashes and
// finds the row, the row says whether the next argument is its value, and the switch in
// ParseShowOptions checks that value and stores it. Arguments are handled left to right, so a
// later option overwrites an earlier one that sets the same field, and help, version or the first
// error ends the reading at once. The one rule that spans two options is checked after the loop.
enum class OptionKind {
  Root, WindowId, Window, Fps, Delay, Seed, Frames, Screenshot, Help, Version, Display, Visual, Install, NoInstall,
  Saver, Wallpaper, X11, Wayland
};

struct OptionRow {
  const char* name;  // without the dashes
  OptionKind kind;
  // When true, the parsing loop consumes the following argument as well, whatever it looks like.
  bool takesValue;
};

// A new option needs a kind, a row here and a case in the switch of ParseShowOptions; the usage
// text is kept by hand. Names are compared exactly, case included.
constexpr OptionRow kOptions[] = {
    {"root", OptionKind::Root, false},         {"window-id", OptionKind::WindowId, true},
    {"window", OptionKind::Window, false},     {"fps", OptionKind::Fps, false},
    {"delay", OptionKind::Delay, true},        {"seed", OptionKind::Seed, true},
    {"frames", OptionKind::Frames, true},      {"screenshot", OptionKind::Screenshot, true},
    {"help", OptionKind::Help, false},         {"version", OptionKind::Version, false},
    // XScreenSaver's standard options of a hack.
    {"display", OptionKind::Display, true},    {"visual", OptionKind::Visual, true},
    {"install", OptionKind::Install, false},   {"noinstall", OptionKind::NoInstall, false},
    // Wayland's roles and the window system.
    {"saver", OptionKind::Saver, false},       {"wallpaper", OptionKind::Wallpaper, false},
    {"x11", OptionKind::X11, false},           {"wayland", OptionKind::Wayland, false},
};

// -visual's names, as XScreenSaver's hacks take them (case does not matter).
constexpr struct {
  const char* name;
  VisualChoice choice;
} kVisualNames[] = {
    {"best", VisualChoice::Best},
    {"color", VisualChoice::Best},
    {"colour", VisualChoice::Best},
    {"default", VisualChoice::Default},
    {"truecolor", VisualChoice::ClassTrueColor},
    {"directcolor", VisualChoice::ClassDirectColor},
    {"pseudocolor", VisualChoice::ClassPseudoColor},
    {"staticcolor", VisualChoice::ClassStaticColor},
    {"grayscale", VisualChoice::ClassGrayScale},
    {"greyscale", VisualChoice::ClassGrayScale},
    {"staticgray", VisualChoice::ClassStaticGray},
    {"gray", VisualChoice::ClassStaticGray},
    {"grey", VisualChoice::ClassStaticGray},
    {"mono", VisualChoice::Mono},
    {"monochrome", VisualChoice::Mono},
};

// Both "-root" and "--root" look up "root". A lone "-" leaves an empty name and "---root" leaves
// "-root"; neither matches a row, so the result is null, as it is for an argument without a dash.
const OptionRow* FindOption(const char* argument) {
  if (argument[0] != '-') return nullptr;
  const char* name = argument[1] == '-' ? argument + 2 : argument + 1;
  for (const OptionRow& row : kOptions) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

constexpr unsigned long long kLargestXId = 0x1FFFFFFFull;  // X resource ids are 29-bit

// Names are tried first, then a number: "TrueColor" selects a class, while "0x21" selects
// VisualChoice::Id with visualId 33. Nothing is stored when both fail.
bool ParseVisual(const char* text, ShowOptions* options) {
  for (const auto& row : kVisualNames) {
    if (strcasecmp(text, row.name) == 0) {
      options->visual = row.choice;
      return true;
    }
  }
  unsigned long long id = 0;
  if (!ParseUnsignedNumber(text, NumberRadix::DecimalOrHex, kLargestXId, &id) || id == 0) return false;
  options->visual = VisualChoice::Id;
  options->visualId = static_cast<unsigned long>(id);
  return true;
}

}  // namespace

// Accepts null, so the result of getenv can be passed straight in. *id is written only on success.
bool ParseWindowId(const char* text, unsigned long* id) {
  unsigned long long number = 0;
  if (text == nullptr || !ParseUnsignedNumber(text, NumberRadix::DecimalOrHex, kLargestXId, &number) || number == 0) {
    return false;
  }
  *id = static_cast<unsigned long>(number);
  return true;
}

// Starts from default options, so nothing carries over from an earlier call. After an error, the
// options read before it remain set, so the contents count only when the outcome is Run.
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
      // The value is taken even if it begins with a dash: "--screenshot --fps" names a file
      // "--fps" and does not turn the statistics on.
      value = argv[++i];
    }
    // Returns the outcome as well as setting the message, so a case can report and leave in one
    // statement. It reads value, so only options that take one may call it.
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
        // Only the target changes: after "-window-id 5 -root" windowId still holds 5, but Root
        // decides.
        options->target = ShowTarget::Root;
        break;
      case OptionKind::Window:
        options->target = ShowTarget::OwnWindow;
        break;
      case OptionKind::WindowId:
        if (!ParseWindowId(value, &options->windowId)) return badValue("a window id, decimal or 0x hex, not 0");
        // Set only once the id has parsed, so the WindowId target never comes with id 0.
        options->target = ShowTarget::WindowId;
        break;
      case OptionKind::Fps:
        options->showStats = true;
        break;
      case OptionKind::Delay:
        // The range in the message is written out by hand and must follow kMaxDelayMicroseconds. 0
        // is accepted, unlike for the frame count.
        if (!ParseUnsignedNumber(value, NumberRadix::Decimal, kMaxDelayMicroseconds, &number)) {
          return badValue("microseconds, decimal, 0 to 10000000");
        }
        options->delayMicroseconds = static_cast<std::uint32_t>(number);
        break;
      case OptionKind::Seed:
        // The limit is the largest 32-bit value, so the narrowing below loses nothing.
        if (!ParseUnsignedNumber(value, NumberRadix::Decimal, 0xFFFFFFFFull, &number)) {
          return badValue("a decimal number, 0 to 4294967295");
        }
        // Kept apart from the number because 0 is a valid seed and also the field's default.
        options->seeded = true;
        options->seed = static_cast<std::uint32_t>(number);
        break;
      case OptionKind::Frames:
        // 0 is refused because in ShowOptions it means running without end.
        if (!ParseUnsignedNumber(value, NumberRadix::Decimal, kMaxReproducibleFrames, &number) || number == 0) {
          return badValue("a decimal frame count, 1 to 100000000");
        }
        options->frames = static_cast<std::uint32_t>(number);
        framesGiven = true;
        break;
      case OptionKind::Screenshot:
        if (value[0] == '\0') return badValue("a file name");
        options->screenshot = value;
        break;
      case OptionKind::Display:
        if (value[0] == '\0') return badValue("an X display name such as :0");
        options->displayName = value;
        break;
      case OptionKind::Visual:
        if (!ParseVisual(value, options)) {
          return badValue("default, best, a visual class such as TrueColor, or a visual id (decimal or 0x hex)");
        }
        options->visualName = value;
        options->visualGiven = true;
        break;
      case OptionKind::Install:
        options->privateColormap = true;
        // Records that the choice was made explicitly, which privateColormap alone cannot show
        // since true is also its default.
        options->colormapGiven = true;
        break;
      case OptionKind::NoInstall:
        options->privateColormap = false;
        options->colormapGiven = true;
        break;
      case OptionKind::Saver:
        options->target = ShowTarget::Saver;
        break;
      case OptionKind::Wallpaper:
        options->target = ShowTarget::Wallpaper;
        break;
      case OptionKind::X11:
        options->windowSystem = WindowSystemRequest::X11;
        break;
      case OptionKind::Wayland:
        options->windowSystem = WindowSystemRequest::Wayland;
        break;
    }
  }
  // Checked after the loop so that the two options may come in either order. Frames without a
  // screenshot are fine.
  if (!options->screenshot.empty() && !framesGiven) {
    *error = "--screenshot needs --frames N: the screenshot is the last of N frames";
    return ParseOutcome::Error;
  }
  return ParseOutcome::Run;
}

// The adjacent literals form one static string, so the caller frees nothing. The default delay
// shown repeats kDefaultDelayMicroseconds by hand and must change with it.
const char* ShowUsage() {
  return "usage: lumiflare [options]\n"
         "  --window              its own resizable window (the default)\n"
         "  --saver               Wayland: the screen saver on every output, ending on a key, a click or a move\n"
         "  --wallpaper           Wayland: a live wallpaper on every output\n"
         "  --wayland, --x11      the window system (default: Wayland where WAYLAND_DISPLAY is set)\n"
         "  --root                draw on the window in XSCREENSAVER_WINDOW, else on the root window\n"
         "  --window-id ID        draw into an existing window (decimal or 0x hex), as a preview\n"
         "  --fps                 show the frame rate and the renderer\n"
         "  --delay MICROSECONDS  rest between frames (decimal, default 10000)\n"
         "  --seed N              a fixed random seed, for frames that can be reproduced\n"
         "  --frames N            draw N frames of 1/60 s each, then exit\n"
         "  --screenshot FILE     with --frames: write the last frame to FILE as PNG\n"
         "  --display NAME        the X display to use (default: $DISPLAY)\n"
         "  --visual VISUAL       the visual of its own window: best (default), default, TrueColor,\n"
         "                        DirectColor or a visual id\n"
         "  --install, --noinstall  a colormap of its own (the default), or the screen's with its visual\n"
         "  --help, --version     this text; the version\n"
         "Every option also takes the single-dash form (-root, -window-id ...).\n";
}

// Returned by value: a pointer from c_str() on the result lasts only to the end of the calling
// expression unless the string is kept.
std::string ShowVersionLine() { return std::string("lumiflare ") + LUMIFLARE_VERSION + "\n"; }
