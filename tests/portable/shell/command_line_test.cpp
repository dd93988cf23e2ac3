// The command-line rule over every form a caller may pass, and over malformed input; runs natively and under Wine.
#include <gtest/gtest.h>

#include <string>

#include "shell/command_line.h"

namespace {

// Runs ParseCommandLine over a table of whole command lines and checks both results, the returned
// mode and the parent handle written through the pointer. The cases pin down one scan: the program
// name is skipped, the first slash or hyphen after it picks the mode by the letter that follows,
// and for the modes that take a handle the next digits become the parent. Without a switch the
// mode is Config, and an unknown letter means FullScreen.
struct CommandLineCase {
  const char* message;
  std::string text;
  RunMode mode;
  std::uintptr_t parent;
};

// Builds the overlong digit runs and words of the malformed cases.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A quoted name is skipped up to its closing quote, so with the quote left open the /s inside it
// is never seen and the mode stays Config. Handles are capped at 2147483647: 4294967297 is 2^32 +
// 1 and would become 1 if it wrapped in 32 bits. The text is a std::string because some cases are
// joined at run time.
const CommandLineCase kCases[] = {
    {"program alone", "x.scr", RunMode::Config, 0},
    {"words without a switch", "x.scr hello world", RunMode::Config, 0},
    {"quoted name with a hyphen and slash is skipped whole", "\"C:\\my-dir\\x.scr\" /s", RunMode::FullScreen, 0},
    {"quoted name alone", "\"C:\\my-dir/x.scr\"", RunMode::Config, 0},
    {"hyphen in a later word counts", "x.scr foo-bar", RunMode::FullScreen, 0},
    {"slash at the very end", "x.scr /", RunMode::FullScreen, 0},
    {"hyphen at the very end", "x.scr -", RunMode::FullScreen, 0},
    {"config without a handle", "x.scr /c", RunMode::Config, 0},
    {"config with a colon handle", "x.scr /c:5678", RunMode::Config, 5678},
    {"preview without a handle", "x.scr /p", RunMode::Preview, 0},
    {"preview with a handle", "x.scr /p 1234", RunMode::Preview, 1234},
    {"preview with a colon", "x.scr /p:1234", RunMode::Preview, 1234},
    {"preview upper case, no space", "x.scr /P1234", RunMode::Preview, 1234},
    {"preview skips non-digits", "x.scr -p x1234", RunMode::Preview, 1234},
    {"upper-case s", "x.scr /S", RunMode::FullScreen, 0},
    {"hyphen s", "x.scr -s", RunMode::FullScreen, 0},
    {"unknown letter", "x.scr /x", RunMode::FullScreen, 0},
    {"digit after the switch", "x.scr /1", RunMode::FullScreen, 0},
    {"upper-case test", "x.scr /T", RunMode::Test, 0},
    {"password with a handle", "x.scr /A 99", RunMode::Password, 99},
    {"password without a handle", "x.scr /a", RunMode::Password, 0},
    {"test ignores a number", "x.scr /t 77", RunMode::Test, 0},
    {"only the first switch counts", "x.scr /t /p 5", RunMode::Test, 0},
    // Malformed input: every case ends in a defined mode.
    {"empty string", "", RunMode::Config, 0},
    {"unterminated quote", "\"C:\\x.scr /s", RunMode::Config, 0},
    {"unterminated quote after the name", "x.scr /p \"12", RunMode::Preview, 12},
    {"only spaces", "     ", RunMode::Config, 0},
    {"handle of 30 digits saturates", "x.scr /p " + Repeat('9', 30), RunMode::Preview, 2147483647u},
    {"handle just above 32 bits saturates", "x.scr /c:4294967297", RunMode::Config, 2147483647u},
    {"largest signed handle", "x.scr /p 2147483647", RunMode::Preview, 2147483647u},
    {"bytes above 127 as the letter", "x.scr /\xE9", RunMode::FullScreen, 0},
    {"bytes above 127 in the name", "\xC3\xA9x.scr /t", RunMode::Test, 0},
    {"very long line without a switch", "x.scr " + Repeat('a', 100000), RunMode::Config, 0},
    {"very long line before the switch", "x.scr " + Repeat('b', 100000) + " /p 42", RunMode::Preview, 42},
};

TEST(CommandLine, EveryFormGivesItsModeAndParent) {
  for (const CommandLineCase& c : kCases) {
    // No case expects 0xDEAD, so a parse that leaves the parent unwritten fails even where the
    // expected handle is 0.
    std::uintptr_t parent = 0xDEAD;
    EXPECT_EQ(ParseCommandLine(c.text.c_str(), &parent), c.mode) << c.message;
    EXPECT_EQ(parent, c.parent) << c.message;
  }
}

TEST(CommandLine, NullTextIsConfigWithoutParent) {
  // The parent must be cleared on the null path too, not left at its old value.
  std::uintptr_t parent = 0xDEAD;
  EXPECT_EQ(ParseCommandLine(nullptr, &parent), RunMode::Config);
  EXPECT_EQ(parent, 0u);
}

}  // namespace
