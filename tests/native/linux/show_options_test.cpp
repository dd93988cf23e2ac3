// The Linux program's command line: every option in both dash forms, the values, and the refusals.
#include "linux/show_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs argument lists through ParseShowOptions and compares the outcome, the filled options and
// the error text, which Parse returns together as one Parsed. Tables hold the cases: accepted
// lines with the options they must give, refused lines with a piece of the message. Limits are
// tested from both sides across the tables, so a changed range needs edits in the accepted and the
// refused rows. ParseWindowId, the usage text and the version line are also called directly.
struct Parsed {
  ParseOutcome outcome;
  ShowOptions options;
  std::string error;
};

Parsed Parse(std::vector<const char*> arguments) {
  // The parser gets an argument list shaped like main's, with the program name at index 0. The
  // vector was passed by value, so the caller's list stays as it was: {"--delay", "0"} becomes
  // three entries here.
  arguments.insert(arguments.begin(), "lumiflare");
  Parsed parsed;
  // No null pointer follows the last argument, so the count is the parser's only bound. An option
  // at the end that lacks its value, such as a lone "--delay", must be noticed from the count.
  parsed.outcome = ParseShowOptions(static_cast<int>(arguments.size()), arguments.data(), &parsed.options,
                                    &parsed.error);
  return parsed;
}

TEST(ShowOptions, NoOptionsIsItsOwnWindowAtTheDefaultDelay) {
  const Parsed parsed = Parse({});
  ASSERT_EQ(parsed.outcome, ParseOutcome::Run);
  EXPECT_EQ(parsed.options.target, ShowTarget::OwnWindow);
  // In microseconds: 10000 is 10 ms between frames.
  EXPECT_EQ(parsed.options.delayMicroseconds, 10000u);
  EXPECT_FALSE(parsed.options.showStats);
  // A flag of its own, because 0 is a valid seed and could not also mean that none was given.
  EXPECT_FALSE(parsed.options.seeded);
  // 0 can stand for no --frames option, since a typed "--frames 0" is refused.
  EXPECT_EQ(parsed.options.frames, 0u);
  EXPECT_TRUE(parsed.options.screenshot.empty());
}

// One command line and the options it must give. Fields that the line does not touch carry their
// defaults, so an option that disturbs another one fails its row.
struct AcceptedCase {
  std::vector<const char*> arguments;
  ShowTarget target;
  // Compared only when target is WindowId; in the other rows the 0 is a filler.
  unsigned long windowId;
  bool showStats;
  std::uint32_t delay;
  bool seeded;
  // Compared only when seeded is true.
  std::uint32_t seed;
  std::uint32_t frames;
  const char* screenshot;
};

// The rows include the ends of the ranges: delay 0 and 10000000, seed 0 and 4294967295 (2^32 - 1).
// Number bases are covered too: "0X1F" is 1 * 16 + 15 = 31 as a window id, while "010" is 10 and
// not octal 8, and "08" is a valid 8. "-screenshot" may come before "-frames", so the rule that
// ties them together can be applied only after the whole line is read.
TEST(ShowOptions, AcceptsEveryOptionInBothDashForms) {
  const AcceptedCase cases[] = {
      {{"--root"}, ShowTarget::Root, 0, false, 10000, false, 0, 0, ""},
      {{"-root"}, ShowTarget::Root, 0, false, 10000, false, 0, 0, ""},
      {{"--window"}, ShowTarget::OwnWindow, 0, false, 10000, false, 0, 0, ""},
      {{"-window"}, ShowTarget::OwnWindow, 0, false, 10000, false, 0, 0, ""},
      {{"--window-id", "1234"}, ShowTarget::WindowId, 1234, false, 10000, false, 0, 0, ""},
      {{"-window-id", "0x2a00005"}, ShowTarget::WindowId, 0x2a00005, false, 10000, false, 0, 0, ""},
      {{"--window-id", "0X1F"}, ShowTarget::WindowId, 31, false, 10000, false, 0, 0, ""},
      {{"--fps"}, ShowTarget::OwnWindow, 0, true, 10000, false, 0, 0, ""},
      {{"-fps"}, ShowTarget::OwnWindow, 0, true, 10000, false, 0, 0, ""},
      {{"--delay", "0"}, ShowTarget::OwnWindow, 0, false, 0, false, 0, 0, ""},
      {{"-delay", "25000"}, ShowTarget::OwnWindow, 0, false, 25000, false, 0, 0, ""},
      {{"--delay", "10000000"}, ShowTarget::OwnWindow, 0, false, 10000000, false, 0, 0, ""},
      {{"--seed", "20261218"}, ShowTarget::OwnWindow, 0, false, 10000, true, 20261218, 0, ""},
      {{"-seed", "0"}, ShowTarget::OwnWindow, 0, false, 10000, true, 0, 0, ""},
      {{"--seed", "4294967295"}, ShowTarget::OwnWindow, 0, false, 10000, true, 4294967295u, 0, ""},
      {{"--frames", "240"}, ShowTarget::OwnWindow, 0, false, 10000, false, 0, 240, ""},
      {{"--frames", "240", "--screenshot", "out.png"}, ShowTarget::OwnWindow, 0, false, 10000, false, 0, 240,
       "out.png"},
      {{"-screenshot", "a.png", "-frames", "1"}, ShowTarget::OwnWindow, 0, false, 10000, false, 0, 1, "a.png"},
      // XScreenSaver adds its own target to a command: the last one holds.
      {{"--root", "--window-id", "77"}, ShowTarget::WindowId, 77, false, 10000, false, 0, 0, ""},
      {{"-window-id", "77", "-root"}, ShowTarget::Root, 0, false, 10000, false, 0, 0, ""},
      {{"--root", "--fps", "--delay", "0", "--seed", "7", "--frames", "3", "--screenshot", "s.png"},
       ShowTarget::Root, 0, true, 0, true, 7, 3, "s.png"},
      // Decimal only, a leading zero too: XScreenSaver writes these in decimal.
      {{"--delay", "010"}, ShowTarget::OwnWindow, 0, false, 10, false, 0, 0, ""},
      {{"--seed", "010", "--frames", "08"}, ShowTarget::OwnWindow, 0, false, 10000, true, 10, 8, ""},
  };
  for (const AcceptedCase& c : cases) {
    std::string line;
    for (const char* argument : c.arguments) line += std::string(argument) + " ";
    SCOPED_TRACE(line);
    const Parsed parsed = Parse(c.arguments);
    // An assertion that ends the test, because the options mean nothing when parsing did not reach
    // Run.
    ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << parsed.error;
    EXPECT_EQ(parsed.options.target, c.target);
    // After "-window-id 77 -root" the target is Root, and the test leaves open whether the id 77
    // is still stored.
    if (c.target == ShowTarget::WindowId) {
      EXPECT_EQ(parsed.options.windowId, c.windowId);
    }
    EXPECT_EQ(parsed.options.showStats, c.showStats);
    EXPECT_EQ(parsed.options.delayMicroseconds, c.delay);
    EXPECT_EQ(parsed.options.seeded, c.seeded);
    if (c.seeded) {
      EXPECT_EQ(parsed.options.seed, c.seed);
    }
    EXPECT_EQ(parsed.options.frames, c.frames);
    EXPECT_EQ(parsed.options.screenshot, c.screenshot);
  }
}

// The target and the window system are separate choices: "-wallpaper --wayland" sets both, and
// "-x11" alone leaves the target at OwnWindow. Within each choice the last option wins, and the
// system stays Automatic when none is named.
TEST(ShowOptions, TakesWaylandsRolesAndTheWindowSystemInBothDashForms) {
  const struct {
    std::vector<const char*> arguments;
    ShowTarget target;
    WindowSystemRequest system;
  } cases[] = {
      {{"--saver"}, ShowTarget::Saver, WindowSystemRequest::Automatic},
      {{"-saver"}, ShowTarget::Saver, WindowSystemRequest::Automatic},
      {{"--wallpaper"}, ShowTarget::Wallpaper, WindowSystemRequest::Automatic},
      {{"-wallpaper", "--wayland"}, ShowTarget::Wallpaper, WindowSystemRequest::Wayland},
      {{"-x11"}, ShowTarget::OwnWindow, WindowSystemRequest::X11},
      {{"--wayland", "--x11"}, ShowTarget::OwnWindow, WindowSystemRequest::X11},
      // A later target replaces an earlier one, as for --root and --window.
      {{"--saver", "--window"}, ShowTarget::OwnWindow, WindowSystemRequest::Automatic},
      {{"--wallpaper", "--saver"}, ShowTarget::Saver, WindowSystemRequest::Automatic},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << c.arguments[0] << ": " << parsed.error;
    EXPECT_EQ(parsed.options.target, c.target) << c.arguments[0];
    EXPECT_EQ(parsed.options.windowSystem, c.system) << c.arguments[0];
  }
  // The Given flags record that an option was typed. The values cannot tell: "-visual Best" and
  // "-install" give the same visual and colormap setting as a line without them.
  EXPECT_TRUE(Parse({"-visual", "default"}).options.visualGiven);
  EXPECT_TRUE(Parse({"-noinstall"}).options.colormapGiven);
  EXPECT_FALSE(Parse({"--root"}).options.visualGiven || Parse({"--root"}).options.colormapGiven);
}

TEST(ShowOptions, HelpAndVersionInBothForms) {
  const struct {
    const char* argument;
    ParseOutcome outcome;
  } cases[] = {{"--help", ParseOutcome::Help},
               {"-help", ParseOutcome::Help},
               {"--version", ParseOutcome::Version},
               {"-version", ParseOutcome::Version}};
  for (const auto& c : cases) {
    EXPECT_EQ(Parse({c.argument}).outcome, c.outcome) << c.argument;
    // Help and version end the parsing where they stand: "--bogus" after them is not reached, and
    // "--fps" before them does not change the outcome.
    EXPECT_EQ(Parse({"--fps", c.argument, "--bogus"}).outcome, c.outcome) << c.argument << " before a bad option";
  }
  // Compared whole, the line break included, so a new version number must be entered here as well.
  EXPECT_EQ(ShowVersionLine(), "lumiflare 1.0.0\n");
  EXPECT_NE(std::string(ShowUsage()).find("--window-id ID"), std::string::npos);
}

struct RefusedCase {
  std::vector<const char*> arguments;
  // A fragment searched for in the message, not the whole text. Where it names the option, it
  // fixes the spelling echoed back: "-delay" typed with one dash is reported with one dash.
  const char* errorMentions;
};

// Several rows sit one step past an accepted limit: delay 10000001, seed 4294967296 (2^32), window
// id 0x20000000 (2^29). The 23-digit delay must be refused, not wrapped into range. "-install yes"
// fails on "yes", because -install takes no value and the next word is read as an option.
TEST(ShowOptions, RefusesUnknownOptionsAndBadValuesWithAMessage) {
  const RefusedCase cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"root"}, "unknown option \"root\""},
      {{"---root"}, "unknown option"},
      {{"--root=1"}, "unknown option"},
      {{"-"}, "unknown option"},
      {{""}, "unknown option"},
      {{"--window-id"}, "--window-id needs a value"},
      {{"--window-id", "0"}, "bad value \"0\" for --window-id"},
      {{"--window-id", "abc"}, "bad value \"abc\""},
      {{"--window-id", "0x"}, "bad value \"0x\""},
      {{"--window-id", "-5"}, "bad value \"-5\""},
      {{"--window-id", " 5"}, "bad value \" 5\""},
      {{"--window-id", "12x"}, "bad value \"12x\""},
      {{"--window-id", "0x20000000"}, "bad value \"0x20000000\""},  // beyond X's 29-bit ids
      {{"--delay"}, "--delay needs a value"},
      {{"--delay", "-1"}, "bad value \"-1\" for --delay"},
      {{"--delay", "1.5"}, "bad value \"1.5\""},
      {{"--delay", "10000001"}, "bad value \"10000001\""},
      {{"--delay", "99999999999999999999999"}, "bad value"},
      {{"-delay", ""}, "bad value \"\" for -delay"},
      {{"--seed", "4294967296"}, "bad value \"4294967296\" for --seed"},
      {{"--seed", "+3"}, "bad value \"+3\""},
      {{"--frames", "0"}, "bad value \"0\" for --frames"},
      {{"--frames", "100000001"}, "bad value"},
      {{"--frames"}, "--frames needs a value"},
      {{"--screenshot", "out.png"}, "--screenshot needs --frames"},
      {{"--frames", "5", "--screenshot"}, "--screenshot needs a value"},
      {{"--frames", "5", "--screenshot", ""}, "bad value \"\" for --screenshot"},
      {{"--delay", "0x10"}, "bad value \"0x10\" for --delay: expected microseconds, decimal"},
      {{"-delay", "0X2710"}, "bad value \"0X2710\" for -delay"},
      {{"--seed", "0x10"}, "bad value \"0x10\" for --seed"},
      {{"--frames", "0x10"}, "bad value \"0x10\" for --frames"},
      {{"-display"}, "-display needs a value"},
      {{"-display", ""}, "bad value \"\" for -display"},
      {{"-visual"}, "-visual needs a value"},
      {{"-visual", "bestest"}, "bad value \"bestest\" for -visual"},
      {{"-visual", "0"}, "bad value \"0\" for -visual"},
      {{"-visual", "-33"}, "bad value \"-33\" for -visual"},
      {{"-visual", "0x20000000"}, "bad value \"0x20000000\" for -visual"},
      {{"-install", "yes"}, "unknown option \"yes\""},
  };
  for (const RefusedCase& c : cases) {
    std::string line;
    // Brackets keep an empty argument or a leading space visible in the trace, which plain joining
    // would hide.
    for (const char* argument : c.arguments) line += std::string("[") + argument + "] ";
    SCOPED_TRACE(line);
    const Parsed parsed = Parse(c.arguments);
    // A check that lets the loop go on, so one run reports all the rows that fail.
    EXPECT_EQ(parsed.outcome, ParseOutcome::Error);
    EXPECT_NE(parsed.error.find(c.errorMentions), std::string::npos) << parsed.error;
  }
}

// Visual names match in any case, and some share a result: "color" gives Best, as does no option
// at all, and "grey" gives ClassStaticGray. A number selects Id and may be hex or decimal, so
// "0x21" and "33" name the same visual (2 * 16 + 1 = 33). The colormap is private unless
// -noinstall comes last.
TEST(ShowOptions, TakesXScreenSaversStandardHackOptions) {
  const struct {
    std::vector<const char*> arguments;
    const char* displayName;
    VisualChoice visual;
    unsigned long visualId;
    bool privateColormap;
  } cases[] = {
      {{"-display", ":3"}, ":3", VisualChoice::Best, 0, true},
      {{"--display", "host:0.1", "--root"}, "host:0.1", VisualChoice::Best, 0, true},
      {{"-visual", "default"}, "", VisualChoice::Default, 0, true},
      {{"-visual", "Best"}, "", VisualChoice::Best, 0, true},
      {{"-visual", "color"}, "", VisualChoice::Best, 0, true},
      {{"-visual", "TrueColor"}, "", VisualChoice::ClassTrueColor, 0, true},
      {{"--visual", "directcolor"}, "", VisualChoice::ClassDirectColor, 0, true},
      {{"-visual", "PseudoColor"}, "", VisualChoice::ClassPseudoColor, 0, true},
      {{"-visual", "staticcolor"}, "", VisualChoice::ClassStaticColor, 0, true},
      {{"-visual", "GrayScale"}, "", VisualChoice::ClassGrayScale, 0, true},
      {{"-visual", "grey"}, "", VisualChoice::ClassStaticGray, 0, true},
      {{"-visual", "monochrome"}, "", VisualChoice::Mono, 0, true},
      {{"-visual", "0x21"}, "", VisualChoice::Id, 0x21, true},
      {{"-visual", "33"}, "", VisualChoice::Id, 33, true},
      {{"-install"}, "", VisualChoice::Best, 0, true},
      {{"-noinstall"}, "", VisualChoice::Best, 0, false},
      {{"-noinstall", "--install"}, "", VisualChoice::Best, 0, true},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const char* argument : c.arguments) line += std::string(argument) + " ";
    SCOPED_TRACE(line);
    const Parsed parsed = Parse(c.arguments);
    ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << parsed.error;
    EXPECT_EQ(parsed.options.displayName, c.displayName);
    EXPECT_EQ(parsed.options.visual, c.visual);
    // Compared in every row, unlike windowId above, so the id must stay 0 for a visual chosen by
    // name.
    EXPECT_EQ(parsed.options.visualId, c.visualId);
    EXPECT_EQ(parsed.options.privateColormap, c.privateColormap);
  }
  // The name keeps the capitals as typed, although matching ignores them.
  EXPECT_EQ(Parse({"-visual", "TrueColor"}).options.visualName, "TrueColor");  // for the messages
  EXPECT_NE(std::string(ShowUsage()).find("--display NAME"), std::string::npos);
}

// Calls ParseWindowId without a command line around it. 536870911 is 0x1FFFFFFF, the largest id
// accepted; 0x20000000 is one more and is refused.
TEST(ShowOptions, WindowIdsAreDecimalOrHexAsXScreenSaverWritesThem) {
  const struct {
    const char* text;
    unsigned long id;
  } accepted[] = {{"1234", 1234}, {"0x2a00005", 0x2a00005}, {"0X1f", 31}, {"010", 10}, {"536870911", 0x1FFFFFFF}};
  for (const auto& c : accepted) {
    // Starts at 0, an id that no accepted row expects, so a parser that returns true without
    // storing a result fails.
    unsigned long id = 0;
    EXPECT_TRUE(ParseWindowId(c.text, &id)) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
  // The whole text must be a number: spaces, signs, exponents, other prefixes and trailing letters
  // are refused, and so is a bare "0x" without digits.
  for (const char* text : {"", "0", "-1", "abc", "0x", "12 ", " 12", "017x", "+5", "1e3", "0x20000000", "0o17",
                           "99999999999999999999999"}) {
    // 77 marks the output as untouched: a refused text must leave the caller's id as it was.
    unsigned long id = 77;
    EXPECT_FALSE(ParseWindowId(text, &id)) << "[" << text << "]";
    EXPECT_EQ(id, 77u) << "[" << text << "]";
  }
  unsigned long id = 77;
  // A null text must be refused before any character is read.
  EXPECT_FALSE(ParseWindowId(nullptr, &id));
}

}  // namespace
