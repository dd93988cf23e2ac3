// The platform-free monitor rules: device flags, the primary's origin, and the fallback's overlap edges.
#include <gtest/gtest.h>

#include "shell/monitor_rules.h"

namespace {

// Checks the arithmetic and flag tests used to describe monitors, all on plain numbers, so no
// display is needed. Tables feed the device flag tests, the placing of a display's rectangle and
// the overlap test against a single screen. Rectangles are half-open throughout: right and bottom
// lie one past the last pixel.
struct FlagCase {
  const char* message;
  std::uint32_t flags;
  bool mirroring;
  bool attached;
};

// Bit 0x1 decides attached and bit 0x8 mirroring, independently of each other, so 0x9 is both. The
// 0x4 in 0x5 changes neither answer.
const FlagCase kFlagCases[] = {
    {"attached primary", 0x5, false, true},
    {"attached secondary", 0x1, false, true},
    {"not attached", 0x0, false, false},
    {"mirroring driver", 0x8, true, false},
    {"mirroring driver reported attached", 0x9, true, true},
};

TEST(MonitorRules, DeviceFlags) {
  for (const FlagCase& c : kFlagCases) {
    EXPECT_EQ(IsMirroringDisplay(c.flags), c.mirroring) << c.message;
    EXPECT_EQ(IsAttachedDisplay(c.flags), c.attached) << c.message;
  }
}

struct PlaceCase {
  const char* message;
  std::uint32_t flags;
  std::int32_t x, y;
  std::uint32_t width, height;
  ScreenRectangle expected;
};

// Right and bottom are the origin plus the size: 1024 + 1280 = 2304. With bit 0x4 set the origin
// is replaced by (0, 0), so (300, -200) at 800 x 600 gives {0, 0, 800, 600}. A zero size leaves
// the rectangle empty.
const PlaceCase kPlaceCases[] = {
    {"primary at its reported origin", 0x5, 0, 0, 1024, 768, {0, 0, 1024, 768}},
    {"primary starts at (0, 0) whatever its mode says", 0x5, 300, -200, 800, 600, {0, 0, 800, 600}},
    {"secondary right of the primary", 0x1, 1024, 0, 1280, 1024, {1024, 0, 2304, 1024}},
    {"secondary left of and above the primary", 0x1, -640, -480, 640, 480, {-640, -480, 0, 0}},
    {"unreadable mode gives an empty rectangle", 0x1, 0, 0, 0, 0, {0, 0, 0, 0}},
};

TEST(MonitorRules, PlacesDisplays) {
  for (const PlaceCase& c : kPlaceCases) {
    const ScreenRectangle r = PlaceDisplay(c.flags, c.x, c.y, c.width, c.height);
    EXPECT_EQ(r.left, c.expected.left) << c.message;
    EXPECT_EQ(r.top, c.expected.top) << c.message;
    EXPECT_EQ(r.right, c.expected.right) << c.message;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.message;
  }
}

TEST(MonitorRules, DefaultFlags) {
  EXPECT_FALSE(WantsDefaultMonitor(0)) << "MONITOR_DEFAULTTONULL";
  EXPECT_TRUE(WantsDefaultMonitor(1)) << "MONITOR_DEFAULTTOPRIMARY";
  EXPECT_TRUE(WantsDefaultMonitor(2)) << "MONITOR_DEFAULTTONEAREST";
  // Being nonzero is not enough; one of the two known bits has to be set.
  EXPECT_FALSE(WantsDefaultMonitor(4)) << "an unknown bit alone";
}

struct OverlapCase {
  const char* message;
  ScreenRectangle rect;
  bool overlaps;
};

// Screen of 1024 x 768 at (0, 0).
const OverlapCase kOverlapCases[] = {
    {"the whole screen", {0, 0, 1024, 768}, true},
    {"one pixel at the top-left", {0, 0, 1, 1}, true},
    {"one pixel at the bottom-right", {1023, 767, 1024, 768}, true},
    {"ending exactly at the left edge", {-100, 0, 0, 768}, false},
    {"ending exactly at the top edge", {0, -100, 1024, 0}, false},
    {"entirely left", {-500, 10, -100, 20}, false},
    {"entirely above", {10, -500, 20, -100}, false},
    {"starting at the right edge", {1024, 0, 1100, 768}, false},
    {"starting at the bottom edge", {0, 768, 1024, 900}, false},
    {"starting beyond the right edge", {2000, 0, 2100, 10}, false},
    {"straddling the left edge", {-10, 10, 1, 20}, true},
    {"straddling the bottom edge", {10, 767, 20, 1000}, true},
    {"larger than the screen", {-10, -10, 5000, 5000}, true},
    {"empty rectangle inside", {10, 10, 10, 10}, true},
};

TEST(MonitorRules, FallbackOverlapEdges) {
  for (const OverlapCase& c : kOverlapCases) {
    // Each edge comparison is strict: left < 1024, right > 0, top < 768, bottom > 0. A rectangle
    // that ends at 0 or starts at 1024 only touches the screen and does not count, while the empty
    // one at (10, 10) passes all four.
    EXPECT_EQ(RectOverlapsScreen(c.rect, 1024, 768), c.overlaps) << c.message;
  }
}

}  // namespace
