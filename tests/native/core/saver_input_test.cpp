// What the user's input does to the saver: the statistics key, the other keys, the buttons, and the pointer's moves
// counted by the mouse rule (new positions only, the sixth ends it), in the modes that let input end it and those
// that do not.
#include <gtest/gtest.h>

#include <vector>

#include "core/saver_input.h"

namespace {

TEST(SaverInput, KeysEndTheFullScreenSaverButTheStatisticsKeyTogglesTheLines) {
  EXPECT_EQ(SaverKeyDown(RunMode::FullScreen, true), SaverInputOutcome::ToggleStats);
  EXPECT_EQ(SaverKeyDown(RunMode::FullScreen, false), SaverInputOutcome::End);
  EXPECT_EQ(SaverButtonDown(RunMode::FullScreen), SaverInputOutcome::End);
}

TEST(SaverInput, TheTestWindowIgnoresKeysButtonsAndMovesButStillTogglesTheLines) {
  EXPECT_EQ(SaverKeyDown(RunMode::Test, false), SaverInputOutcome::None);
  EXPECT_EQ(SaverButtonDown(RunMode::Test), SaverInputOutcome::None);
  EXPECT_EQ(SaverKeyDown(RunMode::Test, true), SaverInputOutcome::ToggleStats);
  PointerPosition last{-1, -1};
  std::uint32_t counted = 0;
  for (std::int32_t x = 0; x < 20; ++x) {
    EXPECT_EQ(SaverPointerAt(RunMode::Test, &last, &counted, {x, 0}), SaverInputOutcome::None);
  }
  EXPECT_EQ(counted, 0u);
}

struct MovesCase {
  const char* message;
  std::vector<PointerPosition> reports;
  std::uint32_t counted;
  bool ends;  // on the last report
};

const MovesCase kMovesCases[] = {
    {"five new positions are tolerated", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 5, false},
    {"the sixth new position ends it", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, 6, true},
    {"a still pointer reported again does not count",
     {{1, 1}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}, {3, 3}, {4, 4}, {5, 5}, {5, 5}}, 5, false},
    {"the first report at (-1, -1) is no move", {{-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 5, false},
    {"going back to an earlier position counts", {{1, 1}, {2, 2}, {1, 1}, {2, 2}, {1, 1}, {2, 2}}, 6, true},
};

TEST(SaverInput, PointerMovesFollowTheMouseRule) {
  for (const MovesCase& c : kMovesCases) {
    PointerPosition last{-1, -1};
    std::uint32_t counted = 0;
    SaverInputOutcome outcome = SaverInputOutcome::None;
    for (const PointerPosition& report : c.reports) {
      EXPECT_EQ(outcome, SaverInputOutcome::None) << c.message << ": ended before the last report";
      outcome = SaverPointerAt(RunMode::FullScreen, &last, &counted, report);
    }
    EXPECT_EQ(counted, c.counted) << c.message;
    EXPECT_EQ(outcome == SaverInputOutcome::End, c.ends) << c.message;
    EXPECT_EQ(last.x, c.reports.back().x) << c.message;
  }
}

}  // namespace
