// Error texts by code, and the error box's placement and bouncing motion.
#include <gtest/gtest.h>

#include "device/error_box.h"
#include "device/error_texts.h"

namespace {

// The last four rows share 2100 with E_FAIL. Even S_OK and a SAVER_E code without a text of its
// own land there, so the lookup has an answer for unlisted codes too.
TEST(ErrorStringId, ListedCodesHaveTheirOwnTextsAndEveryOtherCodeTheUnspecifiedOne) {
  struct Case {
    HRESULT code;
    unsigned id;
  } cases[] = {
      {E_FAIL, 2100},
      {SAVER_E_DIRECT3D_UNAVAILABLE, 2101},
      {SAVER_E_INIT_FAILED, 2102},
      {SAVER_E_DEVICE_CREATION_FAILED, 2103},
      {SAVER_E_NO_COMPATIBLE_DEVICE, 2104},
      {SAVER_E_NO_HARDWARE_DEVICE, 2105},
      {SAVER_E_HARDWARE_LACKS_FEATURES, 2106},
      {SAVER_E_DESKTOP_MODE_UNSUPPORTED, 2107},
      {SAVER_E_MEDIA_MISSING, 2108},
      {SAVER_E_RESET_FAILED, 2109},
      {E_OUTOFMEMORY, 2110},
      {D3DERR_OUTOFVIDEOMEMORY, 2111},
      {SAVER_E_NO_PREVIEW, 2112},
      {S_OK, 2100},
      {SAVER_E_DEVICE_RESOURCES_FAILED, 2100},
      {static_cast<HRESULT>(0x82000002), 2100},
      {D3DERR_DEVICELOST, 2100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorStringId(c.code), c.id) << std::hex << c.code;
  }
}

// The centre is half of the free space: (1280 - 300) / 2 = 490 and (1024 - 150) / 2 = 437. Speeds
// are per second, 1280 / 10 = 128 across and 1024 / 20 = 51.2 down.
TEST(PlaceErrorBox, CentresA300By150BoxMovingAtATenthAndATwentiethOfTheArea) {
  ErrorBox box = {};
  PlaceErrorBox(&box, BoxRect{0, 0, 1280, 1024}, false);
  EXPECT_FLOAT_EQ(box.x, 490.0f);
  EXPECT_FLOAT_EQ(box.y, 437.0f);
  EXPECT_FLOAT_EQ(box.width, 300.0f);
  EXPECT_FLOAT_EQ(box.height, 150.0f);
  EXPECT_FLOAT_EQ(box.velocityX, 128.0f);
  EXPECT_FLOAT_EQ(box.velocityY, 51.2f);
}

// The fixed 300 by 150 size would not fit a 152 by 112 area, so the flag makes the box take the
// area's own size and zero speeds.
TEST(PlaceErrorBox, InThePreviewTheBoxIsTheWholeAreaAndStandsStill) {
  ErrorBox box = {};
  PlaceErrorBox(&box, BoxRect{0, 0, 152, 112}, true);
  EXPECT_FLOAT_EQ(box.x, 0.0f);
  EXPECT_FLOAT_EQ(box.y, 0.0f);
  EXPECT_FLOAT_EQ(box.width, 152.0f);
  EXPECT_FLOAT_EQ(box.height, 112.0f);
  EXPECT_FLOAT_EQ(box.velocityX, 0.0f);
  EXPECT_FLOAT_EQ(box.velocityY, 0.0f);
}

// A step that would cross an edge is not clamped: the speed on that axis flips and the whole step
// is taken the other way from the old position. At the right edge 690 + 100 x 0.2 = 710 would put
// the right side at 1010, past 1000, so x becomes 690 - 20 = 670. The other axis moves on as
// usual, y = 100 + 2 = 102. Touching the edge exactly, 700 + 300 = 1000, is no crossing.
TEST(MoveErrorBox, BouncesInThePassThatWouldCrossAnEdgeAndMovesBackInIt) {
  const BoxRect area = {0, 0, 1000, 800};
  struct Case {
    const char* what;
    // The values are x, y, width, height, then the speeds across and down.
    ErrorBox box;
    float dt;
    float x, y, velocityX, velocityY;
  } cases[] = {
      {"right edge", {690, 100, 300, 150, 100, 10}, 0.2f, 670, 102, -100, 10},
      {"left edge", {5, 100, 300, 150, -100, 10}, 0.1f, 15, 101, 100, 10},
      {"bottom edge", {100, 640, 300, 150, 10, 50}, 0.4f, 104, 620, 10, -50},
      {"top edge", {100, 2, 300, 150, 10, -50}, 0.1f, 101, 7, 10, 50},
      {"exactly at the edge does not bounce", {600, 100, 300, 150, 100, 10}, 1.0f, 700, 110, 100, 10},
  };
  for (const Case& c : cases) {
    ErrorBox box = c.box;
    BoxRect before = {}, after = {};
    MoveErrorBox(&box, area, c.dt, &before, &after);
    EXPECT_NEAR(box.x, c.x, 1e-3) << c.what;
    EXPECT_NEAR(box.y, c.y, 1e-3) << c.what;
    EXPECT_FLOAT_EQ(box.velocityX, c.velocityX) << c.what;
    EXPECT_FLOAT_EQ(box.velocityY, c.velocityY) << c.what;
  }
}

// The return value compares whole-pixel positions, while the box itself keeps its fractions. Those
// fractions must survive a call that returns false, or slow motion at short frame times would
// never add up to a pixel.
TEST(MoveErrorBox, RepaintsOnlyWhenTheLeftOrTopEdgeMovesAWholePixel) {
  const BoxRect area = {0, 0, 1280, 1024};
  // After the two 5 ms moves x is 490 + 0.64 + 0.64 = 491.28 and y is 437.512, so one edge
  // changing its pixel is enough for a repaint.
  ErrorBox box = {490.0f, 437.0f, 300.0f, 150.0f, 128.0f, 51.2f};
  BoxRect before = {}, after = {};
  // 5 ms: 0.64 and 0.256 pixels, both edges stay on their pixel.
  EXPECT_FALSE(MoveErrorBox(&box, area, 0.005f, &before, &after));
  EXPECT_EQ(after.left, 490);
  EXPECT_EQ(after.top, 437);
  // Another 5 ms carries x past 491.
  EXPECT_TRUE(MoveErrorBox(&box, area, 0.005f, &before, &after));
  EXPECT_EQ(before.left, 490);
  EXPECT_EQ(after.left, 491);
  EXPECT_EQ(after.right, 791);
  EXPECT_EQ(after.bottom, 587);
  // No time: nothing moves.
  EXPECT_FALSE(MoveErrorBox(&box, area, 0.0f, &before, &after));
}

// A floor would turn -2.7 into -3. The right side is truncated after the addition, -2.7 + 300 =
// 297.3 giving 297, and not built from the truncated left side, which would give 298.
TEST(ErrorBoxRect, TruncatesTowardZero) {
  const BoxRect rect = ErrorBoxRect(ErrorBox{-2.7f, 3.9f, 300.0f, 150.0f, 0, 0});
  EXPECT_EQ(rect.left, -2);
  EXPECT_EQ(rect.top, 3);
  EXPECT_EQ(rect.right, 297);
  EXPECT_EQ(rect.bottom, 153);
}

}  // namespace
