// The choice of the window system: --x11 and --wayland, the X-only options and XScreenSaver's variable, Wayland's
// roles, WAYLAND_DISPLAY, and the contradictions refused.
#include "linux/window_system_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: a command line, two environment values and the expected answer. A null
// value stands for a variable that is not set, which the table keeps apart from one set to an
// empty string.
struct ChoiceCase {
  // Without the program name, which the loop puts in front.
  std::vector<const char*> arguments;
  const char* waylandDisplay;
  const char* xscreensaverWindow;
  bool accepted;
  // Compared only when the choice is accepted, so the X11 in the refused rows is a filler.
  WindowSystem chosen;
};

TEST(WindowSystemChoice, OptionsThenXScreenSaversWindowThenWaylandDisplay) {
  const ChoiceCase cases[] = {
      // No option: the environment says.
      {{}, "wayland-0", nullptr, true, WindowSystem::Wayland},
      {{}, nullptr, nullptr, true, WindowSystem::X11},
      {{}, "", nullptr, true, WindowSystem::X11},
      // XScreenSaver and MATE's screen saver, also on a Wayland desktop (through XWayland).
      {{"--root"}, "wayland-0", "0x400001", true, WindowSystem::X11},
      {{"-root"}, "wayland-0", nullptr, true, WindowSystem::X11},
      {{}, "wayland-0", "0x400001", true, WindowSystem::X11},
      {{"--window-id", "0x400001"}, "wayland-0", nullptr, true, WindowSystem::X11},
      {{"-visual", "default"}, "wayland-0", nullptr, true, WindowSystem::X11},
      {{"-install"}, "wayland-0", nullptr, true, WindowSystem::X11},
      {{"-noinstall"}, "wayland-0", nullptr, true, WindowSystem::X11},
      // Asked for.
      {{"--x11"}, "wayland-0", nullptr, true, WindowSystem::X11},
      {{"--wayland"}, nullptr, nullptr, true, WindowSystem::Wayland},
      {{"--wayland"}, nullptr, "0x400001", true, WindowSystem::Wayland},
      {{"--saver"}, nullptr, nullptr, true, WindowSystem::Wayland},
      {{"--wallpaper"}, "wayland-0", "0x400001", true, WindowSystem::Wayland},
      {{"--wayland", "--saver"}, nullptr, nullptr, true, WindowSystem::Wayland},
      // Contradictions.
      {{"--wayland", "--root"}, "wayland-0", nullptr, false, WindowSystem::X11},
      {{"--saver", "-visual", "best"}, "wayland-0", nullptr, false, WindowSystem::X11},
      {{"--x11", "--saver"}, "wayland-0", nullptr, false, WindowSystem::X11},
      {{"--x11", "--wallpaper"}, nullptr, nullptr, false, WindowSystem::X11},
  };
  for (const ChoiceCase& c : cases) {
    // A copy, because the table is const and the parser needs a first element in the place of
    // argv[0]: {"--root"} becomes {"lumiflare", "--root"}, a count of 2.
    std::vector<const char*> arguments = c.arguments;
    arguments.insert(arguments.begin(), "lumiflare");
    std::string trace;
    for (const char* argument : c.arguments) trace += std::string(argument) + " ";
    // Fresh for each row, so that an error left by an earlier refusal cannot satisfy the check for
    // a message below.
    ShowOptions options;
    std::string error;
    // The contradictory rows must parse too: refusing them is the job of ChooseWindowSystem, not
    // of the parser.
    ASSERT_EQ(ParseShowOptions(static_cast<int>(arguments.size()), arguments.data(), &options, &error),
              ParseOutcome::Run)
        << trace << error;
    // Starts as X11, so a row that expects Wayland passes only if the call stores its result.
    WindowSystem chosen = WindowSystem::X11;
    const bool accepted = ChooseWindowSystem(options, {c.waylandDisplay, c.xscreensaverWindow}, &chosen, &error);
    EXPECT_EQ(accepted, c.accepted) << trace;
    // A row accepted against expectation has already failed above and has no system to compare; a
    // refusal, expected or not, must still give a reason.
    if (accepted && c.accepted) {
      EXPECT_EQ(chosen, c.chosen) << trace;
    } else if (!accepted) {
      EXPECT_FALSE(error.empty()) << trace;
    }
  }
}

// The option is typed with one dash, "-visual", but the message must spell it "--visual".
TEST(WindowSystemChoice, TheRefusalNamesBothOptions) {
  const char* arguments[] = {"lumiflare", "--saver", "-visual", "default"};
  ShowOptions options;
  std::string error;
  // The count of 4 takes in the program name and "default", the value of -visual.
  ASSERT_EQ(ParseShowOptions(4, arguments, &options, &error), ParseOutcome::Run);
  WindowSystem chosen = WindowSystem::X11;
  ASSERT_FALSE(ChooseWindowSystem(options, {"wayland-0", nullptr}, &chosen, &error));
  EXPECT_NE(error.find("--visual"), std::string::npos) << error;
  EXPECT_NE(error.find("--saver"), std::string::npos) << error;
}

}  // namespace
