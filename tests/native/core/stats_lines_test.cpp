// The device and frame statistics lines and the pass counter behind the rate.
#include "core/stats_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/device_codes.h"

namespace {

// Checks the two statistics texts and the pass counter that yields the frame rate. The formatters
// get a buffer and its size and are compared with whole expected lines, then with input too long
// for the buffer. CountStatsPass keeps its pass count and last update time in a FrameRateMeter
// that the caller owns, so its test is one sequence of calls whose order matters.
TEST(FormatDeviceStatsLine, NamesTypeVertexProcessingAndForAHalDeviceTheAdapter) {
  struct Case {
    std::int32_t type;
    std::uint32_t flags;
    const char* expected;
  } cases[] = {
      {kDeviceTypeHal, 0x50, "HAL (pure hw vp): Radiant 9000"},
      {kDeviceTypeHal, 0x40, "HAL (hw vp): Radiant 9000"},
      {kDeviceTypeHal, 0x80, "HAL (mixed vp): Radiant 9000"},
      {kDeviceTypeHal, 0x20, "HAL (sw vp): Radiant 9000"},
      {kDeviceTypeSoftware, 0x50, "SW (simulated pure hw vp)"},
      {kDeviceTypeSoftware, 0x40, "SW (simulated hw vp)"},
      {kDeviceTypeSoftware, 0x80, "SW (simulated mixed vp)"},
      {kDeviceTypeSoftware, 0x20, "SW (sw vp)"},
      {kDeviceTypeHal, 0x20 | 0x2 /* FPU_PRESERVE */, "HAL (sw vp): Radiant 9000"},
  };
  for (const Case& c : cases) {
    char line[90];
    // The same description goes in for each row, yet only the HAL rows show it. The last row adds
    // a bit that has no part in vertex processing and must not change the label.
    FormatDeviceStatsLine(line, sizeof line, c.type, c.flags, "Radiant 9000");
    EXPECT_STREQ(line, c.expected) << std::hex << c.flags;
  }
}

TEST(FormatDeviceStatsLine, CutsALongDescriptionAtTheEndOfTheLine) {
  const std::string description(511, 'd');
  char line[90];
  // Filled with a visible character, so the terminating zero has to come from the formatter.
  std::memset(line, 'x', sizeof line);
  FormatDeviceStatsLine(line, sizeof line, kDeviceTypeHal, 0x50, description.c_str());
  // The prefix takes 18 characters, and 18 + 71 = 89 leaves the last of the 90 bytes for the
  // terminator.
  EXPECT_EQ(std::string(line), "HAL (pure hw vp): " + std::string(71, 'd'));
}

TEST(FormatFrameStatsLine, ShowsRateSizeDepthAndTheDepthLabel) {
  struct Case {
    const char* what;
    float fps;
    std::uint32_t width, height;
    std::int32_t format;
    bool depth;
    std::int32_t depthFormat;
    const char* expected;
  } cases[] = {
      {"full screen X8R8G8B8 with D16", 60.0f, 1024, 768, kFormatX8R8G8B8, true, kFormatD16,
       "60.00 fps (1024x768x32) (D16)"},
      {"A8R8G8B8 shows 16", 59.94f, 800, 600, kFormatA8R8G8B8, true, kFormatD24S8, "59.94 fps (800x600x16) (D24S8)"},
      {"R8G8B8 shows 16", 30.5f, 640, 480, kFormatR8G8B8, true, kFormatD24X4S4, "30.50 fps (640x480x16) (D24X4S4)"},
      {"without a depth buffer no label", 60.0f, 1024, 768, kFormatX8R8G8B8, false, kFormatD16,
       "60.00 fps (1024x768x32)"},
      {"an unknown depth format has no label", 1.0f, 640, 480, kFormatR5G6B5, true, 0, "1.00 fps (640x480x16)"},
      {"D15S1", 75.0f, 1280, 1024, kFormatX8R8G8B8, true, kFormatD15S1, "75.00 fps (1280x1024x32) (D15S1)"},
      {"D24X8", 75.0f, 1280, 1024, kFormatX8R8G8B8, true, kFormatD24X8, "75.00 fps (1280x1024x32) (D24X8)"},
      {"D32", 75.0f, 1280, 1024, kFormatX8R8G8B8, true, kFormatD32, "75.00 fps (1280x1024x32) (D32)"},
  };
  for (const Case& c : cases) {
    char line[42];
    // The depth format is passed even when the depth flag is false, so the flag alone must be able
    // to suppress the label.
    FormatFrameStatsLine(line, sizeof line, c.fps, c.width, c.height, c.format, c.depth, c.depthFormat);
    EXPECT_STREQ(line, c.expected) << c.what;
  }
}

TEST(FormatFrameStatsLine, StaysWithinItsBuffer) {
  char line[43];
  // A guard byte just behind the 42 bytes the formatter is told about; a write one past the end
  // would change it.
  line[42] = '#';
  FormatFrameStatsLine(line, 42, 123456789.0f, 4000000000u, 4000000000u, kFormatX8R8G8B8, true, kFormatD24X4S4);
  // Uncut, the text would have 53 characters; 41 and the terminator fill the buffer exactly.
  EXPECT_EQ(std::strlen(line), 41u);
  EXPECT_EQ(line[42], '#');
}

TEST(CountStatsPass, FirstCallUpdatesWithTheAbsoluteTimeThenAboutOnceASecond) {
  // With the last update at 0, the first interval is the whole clock reading, so 1 pass / 4 s
  // gives 0.25.
  FrameRateMeter meter = {0, 0.0f};
  float fps = -1.0f;
  // The clock already reads 4 s: one pass over 4 s.
  ASSERT_TRUE(CountStatsPass(&meter, 4.0f, &fps));
  EXPECT_FLOAT_EQ(fps, 0.25f);
  // Nine passes within the next second change nothing; the tenth, 1.25 s after the update, measures 10 / 1.25.
  for (int pass = 1; pass <= 9; ++pass) {
    EXPECT_FALSE(CountStatsPass(&meter, 4.0f + pass * 0.1f, &fps)) << "pass " << pass;
  }
  // A call that returns false leaves the previous rate in place.
  EXPECT_FLOAT_EQ(fps, 0.25f);
  ASSERT_TRUE(CountStatsPass(&meter, 5.25f, &fps));
  EXPECT_FLOAT_EQ(fps, 8.0f);
  // The count starts over, so the next rate covers only passes after 5.25 s. Both 5.25 and 6.25
  // are exact in a float, which makes the check below a true test of the one-second boundary.
  EXPECT_EQ(meter.statsFrameCount, 0u);
  // Exactly one second later is not yet due.
  EXPECT_FALSE(CountStatsPass(&meter, 6.25f, &fps));
}

}  // namespace
