// The candidate mode list: size limits, refresh duplicates, the format list and the mode order.
#include "device/mode_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/device_codes.h"

namespace {

// Copies only the modeCount entries in use; the rest of the fixed array is not part of the list.
std::vector<ModeKey> ListedModes(const CandidateModeList& list) {
  return std::vector<ModeKey>(list.modes, list.modes + list.modeCount);
}

// Width and height are tested separately, and both limits are inclusive: 640 x 400 is kept, while
// 800 x 399 fails on height and 639 x 480 on width.
TEST(CandidateModeList, KeepsOnlyModesOfAtLeast640By400) {
  struct Case {
    std::uint32_t width, height;
    bool kept;
  } cases[] = {{639, 480, false}, {800, 399, false}, {640, 400, true}, {640, 399, false}, {1024, 768, true},
               {320, 200, false}};
  for (const Case& c : cases) {
    CandidateModeList list;
    // Has to come before the first add: it puts the list in its starting state, with no modes and
    // the desktop format as its one format.
    StartCandidateList(&list, kFormatX8R8G8B8);
    EXPECT_EQ(AddCandidateMode(&list, c.width, c.height, kFormatR5G6B5), c.kept) << c.width << "x" << c.height;
    EXPECT_EQ(list.modeCount, c.kept ? 1u : 0u) << c.width << "x" << c.height;
    // A skipped mode contributes no format either.
    EXPECT_EQ(list.formatCount, c.kept ? 2u : 1u) << c.width << "x" << c.height;
  }
}

TEST(CandidateModeList, ModesDifferingOnlyInRefreshRateCollapse) {
  CandidateModeList list;
  StartCandidateList(&list, kFormatX8R8G8B8);
  // The adapter reports 800 x 600 X8R8G8B8 at 60, 75 and 85 Hz: three entries with the same key.
  EXPECT_TRUE(AddCandidateMode(&list, 800, 600, kFormatX8R8G8B8));
  // The key has no refresh rate, so a repeated size and format is a duplicate; it is refused and
  // the count stays the same.
  EXPECT_FALSE(AddCandidateMode(&list, 800, 600, kFormatX8R8G8B8));
  EXPECT_FALSE(AddCandidateMode(&list, 800, 600, kFormatX8R8G8B8));
  // Same size but another format is a different key, so it is added.
  EXPECT_TRUE(AddCandidateMode(&list, 800, 600, kFormatR5G6B5));
  EXPECT_EQ(list.modeCount, 2u);
}

TEST(CandidateModeList, FormatListStartsWithTheDesktopFormatAndHoldsEachFormatOnce) {
  CandidateModeList list;
  StartCandidateList(&list, kFormatX1R5G5B5);  // the desktop format, even if no mode uses it
  AddCandidateMode(&list, 640, 480, kFormatX8R8G8B8);
  AddCandidateMode(&list, 800, 600, kFormatR5G6B5);
  // The mode is new but its format is already listed, so formatCount stays at 3.
  AddCandidateMode(&list, 1024, 768, kFormatX8R8G8B8);
  ASSERT_EQ(list.formatCount, 3u);
  EXPECT_EQ(list.formats[0], kFormatX1R5G5B5);
  EXPECT_EQ(list.formats[1], kFormatX8R8G8B8);
  EXPECT_EQ(list.formats[2], kFormatR5G6B5);
}

TEST(CandidateModeList, SortsByWidthThenHeightThenFormatCodeDescending) {
  CandidateModeList list;
  StartCandidateList(&list, kFormatX8R8G8B8);
  // Nine distinct keys in mixed order. Five share 640 x 480 so that the format decides between
  // them, and 800 x 480 against 800 x 600 leaves the decision to the height.
  const ModeKey reported[] = {{1024, 768, kFormatX8R8G8B8}, {640, 480, kFormatR8G8B8},   {640, 480, kFormatX1R5G5B5},
                              {800, 600, kFormatR5G6B5},    {640, 480, kFormatA8R8G8B8}, {640, 480, kFormatX8R8G8B8},
                              {640, 480, kFormatR5G6B5},    {800, 480, kFormatR5G6B5},   {640, 400, kFormatR5G6B5}};
  for (const ModeKey& mode : reported) AddCandidateMode(&list, mode.width, mode.height, mode.format);
  // Sorting is a separate step after the last add; choices that depend on list order need it done
  // first.
  SortCandidateModes(&list);
  const std::vector<ModeKey> sorted = ListedModes(list);
  // Within one size the higher format code comes first, which here puts the two 16-bit formats
  // ahead of the 32-bit ones.
  const ModeKey expected[] = {{640, 400, kFormatR5G6B5},    {640, 480, kFormatX1R5G5B5}, {640, 480, kFormatR5G6B5},
                              {640, 480, kFormatX8R8G8B8},  {640, 480, kFormatA8R8G8B8}, {640, 480, kFormatR8G8B8},
                              {800, 480, kFormatR5G6B5},    {800, 600, kFormatR5G6B5},   {1024, 768, kFormatX8R8G8B8}};
  // Guards the indexing of expected below, and also shows that no distinct key was merged or lost.
  ASSERT_EQ(sorted.size(), sizeof expected / sizeof expected[0]);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(sorted[i].width, expected[i].width) << "entry " << i;
    EXPECT_EQ(sorted[i].height, expected[i].height) << "entry " << i;
    EXPECT_EQ(sorted[i].format, expected[i].format) << "entry " << i;
  }
}

TEST(CompareModes, IsAntisymmetricAndZeroOnlyForTheSameKey) {
  const ModeKey a = {640, 480, kFormatX8R8G8B8};
  const ModeKey b = {640, 480, kFormatR5G6B5};
  // Read as a signed 32-bit number this width would be negative and sort before 640. A comparison
  // by subtraction would go wrong as well, since 640 - 4000000000 wraps to 294967936, a positive
  // result.
  const ModeKey wide = {4000000000u, 480, kFormatR5G6B5};  // widths compare unsigned
  EXPECT_GT(CompareModes(&a, &b), 0);
  EXPECT_LT(CompareModes(&b, &a), 0);
  EXPECT_EQ(CompareModes(&a, &a), 0);
  EXPECT_LT(CompareModes(&a, &wide), 0);
}

TEST(CandidateModeList, IgnoresModesAndFormatsBeyondItsCapacity) {
  CandidateModeList list;
  StartCandidateList(&list, kFormatX8R8G8B8);
  // Widths 640 to 759 make every key distinct, so the capacity alone can stop the list from
  // growing.
  for (std::uint32_t i = 0; i < 120; ++i) AddCandidateMode(&list, 640 + i, 480, kFormatX8R8G8B8);
  EXPECT_EQ(list.modeCount, kMaxCandidateModes);
  // The modes added first are the ones kept: the last slot holds the width offered at that index,
  // not a later one.
  EXPECT_EQ(list.modes[kMaxCandidateModes - 1].width, 640u + kMaxCandidateModes - 1);

  CandidateModeList formats;
  StartCandidateList(&formats, 1);
  // Formats 2..30 at distinct sizes: 19 fit beside the desktop format, the rest are ignored with their modes.
  for (std::int32_t f = 2; f <= 30; ++f) AddCandidateMode(&formats, 640, 400 + f, f);
  EXPECT_EQ(formats.formatCount, kMaxCandidateFormats);
  EXPECT_EQ(formats.modeCount, kMaxCandidateFormats - 1);
  // Refused although the mode list has room, because format 31 is new and the format list is full.
  EXPECT_FALSE(AddCandidateMode(&formats, 2000, 2000, 31));
  // A further mode in a listed format still fits.
  EXPECT_TRUE(AddCandidateMode(&formats, 2000, 2000, 2));
}

}  // namespace
