// The window's keys (q, Escape, F) and the saver's statistics key, as keysyms.
#include "wayland/show_keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// Runs keysyms through two separate look-ups, one for the window's action and one for the
// statistics key. A letter has one keysym for each case, so both q and Q are listed.
TEST(ShowKeys, TheWindowEndsOnQOrEscapeAndTogglesFullScreenOnF) {
  const struct {
    std::uint32_t keysym;
    WindowKeyAction action;
  } cases[] = {
      {XKB_KEY_q, WindowKeyAction::End},         {XKB_KEY_Q, WindowKeyAction::End},
      {XKB_KEY_Escape, WindowKeyAction::End},    {XKB_KEY_f, WindowKeyAction::ToggleFullScreen},
      {XKB_KEY_F, WindowKeyAction::ToggleFullScreen}, {XKB_KEY_F12, WindowKeyAction::None},
      {XKB_KEY_a, WindowKeyAction::None},        {XKB_KEY_NoSymbol, WindowKeyAction::None},
      {XKB_KEY_F1, WindowKeyAction::None},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowKeyActionFor(c.keysym), c.action) << std::hex << c.keysym;
}

// F12 gives no window action in the table above, so the two look-ups do not both claim it.
TEST(ShowKeys, OnlyF12IsTheStatisticsKey) {
  EXPECT_TRUE(IsStatsKey(XKB_KEY_F12));
  EXPECT_FALSE(IsStatsKey(XKB_KEY_F11));
  EXPECT_FALSE(IsStatsKey(XKB_KEY_f));
  EXPECT_FALSE(IsStatsKey(XKB_KEY_NoSymbol));
}

}  // namespace
