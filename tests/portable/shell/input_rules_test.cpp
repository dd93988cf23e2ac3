// Which modes let input end the saver, when an exit request is acted on, and the swallowed system commands.
#include <gtest/gtest.h>

#include "core/input_rules.h"
#include "core/mouse_rule.h"

namespace {

// Checks the decisions the saver takes about input, apart from any window. Run mode and password
// flag decide whether input ends the saver and whether an exit request is carried out; mode and
// command value decide which system commands are swallowed. For the mouse, a packed message
// parameter is decoded to a position, the position is compared with the last one noted, and the
// caller's count of real moves is tested against a limit.
struct ModeCase {
  const char* message;
  RunMode mode;
  bool checkingPassword;
  bool inputEnds;
  bool exitHonoured;
};

// The two answers are separate: input may count as ending the saver while the request is still
// turned down, as in the password and preview rows. InputEndsSaver is not given the password flag,
// so only the exit answer can depend on it.
const ModeCase kModeCases[] = {
    {"full screen ends on input", RunMode::FullScreen, false, true, true},
    {"full screen ignores input while the password dialog is up", RunMode::FullScreen, true, true, false},
    {"preview never acts on an exit request", RunMode::Preview, false, true, false},
    {"test mode: input does not end it, but a request (suspend) does", RunMode::Test, false, false, true},
    {"test mode acts even with the flag set", RunMode::Test, true, false, true},
    {"config is no saver mode", RunMode::Config, false, true, false},
    {"password change is no saver mode", RunMode::Password, false, true, false},
};

TEST(InputRules, ModesAndPasswordFlag) {
  for (const ModeCase& c : kModeCases) {
    EXPECT_EQ(InputEndsSaver(c.mode), c.inputEnds) << c.message;
    EXPECT_EQ(ExitRequestHonoured(c.mode, c.checkingPassword), c.exitHonoured) << c.message;
  }
}

struct CommandCase {
  const char* message;
  RunMode mode;
  std::uintptr_t command;
  bool swallowed;
};

// The low four bits must be dropped before comparing: 0xF061 and 0xF04F count as 0xF060 and
// 0xF040, whereas 0xF012 becomes 0xF010, which is not swallowed. The test and preview rows use
// commands that full screen swallows, to show that the mode matters too.
const CommandCase kCommandCases[] = {
    {"close", RunMode::FullScreen, 0xF060, true},
    {"next window", RunMode::FullScreen, 0xF040, true},
    {"previous window", RunMode::FullScreen, 0xF050, true},
    {"screen save", RunMode::FullScreen, 0xF140, true},
    {"minimise reaches the default handling", RunMode::FullScreen, 0xF020, false},
    {"task list reaches the default handling", RunMode::FullScreen, 0xF130, false},
    {"close with a low bit set (the system's own bits) is still close", RunMode::FullScreen, 0xF061, true},
    {"next window with all four low bits set", RunMode::FullScreen, 0xF04F, true},
    {"previous window with low bits 3", RunMode::FullScreen, 0xF053, true},
    {"screen save with low bits 2", RunMode::FullScreen, 0xF142, true},
    {"a caption drag (move | 2) reaches the default handling", RunMode::FullScreen, 0xF012, false},
    {"minimise with low bits set reaches the default handling", RunMode::FullScreen, 0xF02F, false},
    {"hot key, the command above screen save, reaches the default handling", RunMode::FullScreen, 0xF150, false},
    {"test window can be closed with low bits set", RunMode::Test, 0xF062, false},
    {"test window can be closed", RunMode::Test, 0xF060, false},
    {"preview: nothing swallowed", RunMode::Preview, 0xF140, false},
};

TEST(InputRules, SwallowedSystemCommands) {
  for (const CommandCase& c : kCommandCases) {
    EXPECT_EQ(IsSwallowedSystemCommand(c.mode, c.command), c.swallowed) << c.message;
  }
}

struct DecodeCase {
  const char* message;
  std::uintptr_t lParam;
  std::int32_t x;
  std::int32_t y;
};

// The low 16 bits are x and the next 16 are y, each sign-extended on its own. In 0xFFF60003 the
// upper half is 65526 - 65536 = -10 and the lower is 3. Reading the halves as unsigned would turn
// positions left of or above the window into large positive ones.
const DecodeCase kDecodeCases[] = {
    {"origin", 0x00000000u, 0, 0},
    {"plain position", 0x00C80064u, 100, 200},
    {"negative x (left of the window)", 0x0005FFFFu, -1, 5},
    {"negative y (above the window)", 0xFFF60003u, 3, -10},
    {"both at the (-1, -1) start value", 0xFFFFFFFFu, -1, -1},
    {"largest positive halves", 0x7FFF7FFFu, 32767, 32767},
    {"smallest negative halves", 0x80008000u, -32768, -32768},
};

TEST(MouseRule, DecodesSignedHalves) {
  for (const DecodeCase& c : kDecodeCases) {
    const PointerPosition p = DecodePointerPosition(c.lParam);
    EXPECT_EQ(p.x, c.x) << c.message;
    EXPECT_EQ(p.y, c.y) << c.message;
  }
}

TEST(MouseRule, CountsOnlyNewPositionsAndTheSixthEnds) {
  // The start value doubles as "nothing seen yet", so a report at exactly that position looks like
  // a mouse that has not moved.
  PointerPosition last = {-1, -1};
  EXPECT_FALSE(NoteMouseMove(&last, {-1, -1})) << "a first report at (-1, -1) does not count";
  EXPECT_TRUE(NoteMouseMove(&last, {0, 0})) << "the very first real move counts";
  EXPECT_FALSE(NoteMouseMove(&last, {0, 0})) << "a still mouse reported again";
  EXPECT_TRUE(NoteMouseMove(&last, {0, 1})) << "one coordinate changed";
  // A counted move also stores the new position through the pointer; the next report is compared
  // with this one.
  EXPECT_EQ(last.x, 0);
  EXPECT_EQ(last.y, 1);

  std::uint32_t counted = 0;
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    // The count is raised before it is tested, so the limit sees the current move included: 1 to 5
    // go on, 6 ends.
    ++counted;
    EXPECT_FALSE(MouseMovesEndSaver(counted)) << "move " << i;
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  EXPECT_TRUE(MouseMovesEndSaver(counted + 1)) << "the sixth move";
}

}  // namespace
