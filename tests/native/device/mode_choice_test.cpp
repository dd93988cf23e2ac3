// Mode choices: the enumeration default, the full-screen HAL and SW choices, and the fallback sequence.
#include "device/mode_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/device_codes.h"

namespace {

// The choices below turn on the size of a format: X8 and A8 are 32-bit, R8 is 24-bit, and X1, R5
// and A4 are 16-bit.
constexpr std::int32_t X8 = kFormatX8R8G8B8;
constexpr std::int32_t A8 = kFormatA8R8G8B8;
constexpr std::int32_t R8 = kFormatR8G8B8;
constexpr std::int32_t X1 = kFormatX1R5G5B5;
constexpr std::int32_t R5 = kFormatR5G6B5;
constexpr std::int32_t A4 = kFormatA4R4G4B4;

// Sorts as the enumeration does, so that tests read in list order.
std::vector<ModeKey> Sorted(std::vector<ModeKey> modes) {
  // Turns the three-way result into "comes before". It has to be < and not <=, because std::sort
  // requires that equal elements do not precede each other.
  std::sort(modes.begin(), modes.end(), [](const ModeKey& a, const ModeKey& b) { return CompareModes(&a, &b) < 0; });
  return modes;
}

// A 16-bit 640 x 480 mode wins wherever it stands among the modes of that size; without one, the
// last mode of that size is taken. In the third case the sorted list is 640x400 R5, 640x480 X8,
// 640x480 A8, 800x600 R5, so the answer is 2. The fourth list is deliberately unsorted, with the
// 24-bit mode ahead of the 16-bit one.
TEST(ChooseDefaultMode, PrefersThe16Bit640By480ModeElseTheLast640By480) {
  struct Case {
    const char* what;
    std::vector<ModeKey> modes;
    unsigned expected;
  } cases[] = {
      {"no 640 x 480 mode: the smallest", {{800, 600, X8}, {1024, 768, X8}}, 0},
      {"16-bit first in order", Sorted({{640, 480, X1}, {640, 480, R5}, {640, 480, X8}, {800, 600, X8}}), 0},
      {"only 32-bit 640 x 480: the last of them", Sorted({{640, 400, R5}, {640, 480, X8}, {640, 480, A8}, {800, 600, R5}}), 2},
      {"R5G6B5 after a 24-bit mode", {{640, 400, X8}, {640, 480, R8}, {640, 480, R5}, {640, 480, X8}}, 2},
      {"empty list", {}, 0},
  };
  for (const Case& c : cases) {
    // An empty list also gives 0, so the result is a usable index only when the list has a mode.
    EXPECT_EQ(ChooseDefaultMode(c.modes.data(), static_cast<unsigned>(c.modes.size())), c.expected) << c.what;
  }
}

// Looks only at modes of exactly the desktop size. A 32-bit one is preferred, then the first of
// that size, then mode 0. In the first case the sorted list is 640x480 X8 followed by 1024x768 in
// X1, R5 and X8, which gives 3.
TEST(ChooseHalMode, TakesThe32BitModeOfTheDesktopSize) {
  struct Case {
    const char* what;
    std::vector<ModeKey> modes;
    unsigned expected;
  } cases[] = {
      {"1024 x 768 in X1R5G5B5, R5G6B5, X8R8G8B8: X8R8G8B8",
       Sorted({{640, 480, X8}, {1024, 768, X1}, {1024, 768, R5}, {1024, 768, X8}}), 3},
      {"only the two 16-bit formats: X1R5G5B5 (first in order)",
       Sorted({{640, 480, X8}, {1024, 768, R5}, {1024, 768, X1}}), 1},
      {"A8R8G8B8 counts as 32-bit", Sorted({{1024, 768, R5}, {1024, 768, A8}}), 1},
      {"no mode of the desktop size: mode 0", Sorted({{640, 480, X8}, {800, 600, X8}}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseHalMode(c.modes.data(), static_cast<unsigned>(c.modes.size()), 1024, 768), c.expected) << c.what;
  }
}

// The smallest height other than 400 is fixed first, and only modes of that height compete. In the
// second case the 16-bit mode at 800 x 600 is therefore passed over, and the last mode of height
// 480 wins. In the third case 800x480 R5 shares the height 480 with 640x480 X8, so it is chosen
// despite its greater width.
TEST(ChooseSoftwareMode, TakesTheFirst16BitModeOfTheSmallestHeightOtherThan400) {
  struct Case {
    const char* what;
    std::vector<ModeKey> modes;
    unsigned expected;
  } cases[] = {
      {"400 lines are skipped; first 16-bit of 480",
       Sorted({{640, 400, R5}, {640, 480, X1}, {640, 480, R5}, {640, 480, X8}, {800, 600, R5}}), 1},
      {"no 16-bit mode of 480: the last of them", Sorted({{640, 480, X8}, {640, 480, A8}, {800, 600, R5}}), 1},
      {"a 16-bit mode of a later width at the same height wins over 32-bit",
       Sorted({{640, 480, X8}, {800, 480, R5}, {800, 600, R5}}), 1},
      {"A4R4G4B4 counts as 16-bit", Sorted({{640, 480, X8}, {800, 480, A4}, {1024, 480, R5}}), 1},
      {"all 400 high: mode 0", Sorted({{640, 400, X8}, {720, 400, R5}}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseSoftwareMode(c.modes.data(), static_cast<unsigned>(c.modes.size())), c.expected) << c.what;
  }
}

// The modes tried one after another from `start` until none is left.
std::vector<unsigned> FallbackSequence(const std::vector<ModeKey>& modes, unsigned start) {
  std::vector<unsigned> tried = {start};
  unsigned current = start;
  unsigned next = 0;
  // Each mode found becomes the starting point of the next search, as if every mode tried so far
  // had failed.
  while (FindFallbackMode(modes.data(), static_cast<unsigned>(modes.size()), current, &next)) {
    tried.push_back(next);
    current = next;
    // More entries than modes means that some mode occurs twice, so the break ends an endless walk
    // and still leaves the repetition for the caller to find.
    if (tried.size() > modes.size() + 1) break;  // a loop would show as a repeated mode below
  }
  return tried;
}

TEST(FindFallbackMode, A32BitModeDropsToTheSameSizeFirst) {
  const std::vector<ModeKey> modes =
      Sorted({{640, 480, R5}, {640, 480, X8}, {800, 600, R5}, {800, 600, X8}, {1024, 768, R5}, {1024, 768, X8}});
  // 0: 640x480 R5, 1: 640x480 X8, 2: 800x600 R5, 3: 800x600 X8, 4: 1024x768 R5, 5: 1024x768 X8
  unsigned next = 99;
  // An ASSERT, because next holds a result only when the call returns true.
  ASSERT_TRUE(FindFallbackMode(modes.data(), 6, 5, &next));
  EXPECT_EQ(next, 4u) << "1024x768 X8R8G8B8 -> 1024x768 R5G6B5";
  // From a 16-bit mode the next is smaller, preferring a 32-bit mode over a larger 16-bit one.
  ASSERT_TRUE(FindFallbackMode(modes.data(), 6, 4, &next));
  EXPECT_EQ(next, 3u) << "1024x768 R5G6B5 -> 800x600 X8R8G8B8";
}

TEST(FindFallbackMode, EverySequenceEndsWithoutRepeatingAMode) {
  const std::vector<std::vector<ModeKey>> lists = {
      Sorted({{640, 480, R5}, {640, 480, X8}, {800, 600, R5}, {800, 600, X8}, {1024, 768, R5}, {1024, 768, X8}}),
      Sorted({{640, 400, X8}, {640, 480, X8}, {640, 480, A8}, {800, 600, X8}, {800, 600, A8}}),
      Sorted({{640, 480, X1}, {640, 480, R5}, {1280, 1024, X1}, {1280, 1024, R5}, {1600, 1200, X8}}),
      {{1024, 768, X8}},
  };
  for (std::size_t l = 0; l < lists.size(); ++l) {
    // Starts from every index, so a cycle that cannot be reached from the top mode would be found
    // as well.
    for (unsigned start = 0; start < lists[l].size(); ++start) {
      const std::vector<unsigned> tried = FallbackSequence(lists[l], start);
      // The set drops repeated entries, so its size equals that of the sequence only if no mode
      // was tried twice.
      const std::set<unsigned> distinct(tried.begin(), tried.end());
      EXPECT_EQ(distinct.size(), tried.size()) << "list " << l << " from mode " << start;
    }
  }
}

TEST(FindFallbackMode, WalksFromTheDesktopModeDownToTheSmallest) {
  const std::vector<ModeKey> modes =
      Sorted({{640, 480, R5}, {640, 480, X8}, {800, 600, R5}, {800, 600, X8}, {1024, 768, R5}, {1024, 768, X8}});
  // The walk alternates: a 32-bit mode drops to the 16-bit mode of its size, and that one drops to
  // the 32-bit mode of the next smaller size.
  const std::vector<unsigned> expected = {5, 4, 3, 2, 1, 0};
  EXPECT_EQ(FallbackSequence(modes, 5), expected);
}

TEST(FindFallbackMode, ReportsNoModeBelowTheSmallest) {
  // Sorted, this is 640x480 X1, 640x480 R5, 800x600 R5. Mode 0 has a neighbour of its own size,
  // yet that must not count as a fallback.
  const std::vector<ModeKey> modes = Sorted({{640, 480, R5}, {640, 480, X1}, {800, 600, R5}});
  unsigned next = 77;
  EXPECT_FALSE(FindFallbackMode(modes.data(), 3, 0, &next)) << "a 16-bit mode never moves to the same size";
  // On failure the output is left untouched, so a caller must look at the return value before
  // using next.
  EXPECT_EQ(next, 77u);
  EXPECT_FALSE(FindFallbackMode(modes.data(), 0, 0, &next)) << "empty list";
}

}  // namespace
