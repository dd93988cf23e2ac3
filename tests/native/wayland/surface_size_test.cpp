// A Wayland surface's size: a configure's 0 sides left to the client, and the buffer at a whole or fractional scale.
#include "wayland/surface_size.h"

#include <gtest/gtest.h>

namespace {

// Tables of sizes go through the two size functions, and each width and height is checked on its
// own, with the row's message naming a failure. The first function settles the logical size from a
// configure, the second turns a logical size into buffer pixels. The scale for a window on several
// outputs is picked separately.
struct ConfigureCase {
  const char* message;
  std::int32_t width, height;
  SurfaceExtent current;
  SurfaceExtent expected;
};

TEST(SurfaceSize, AConfiguresZeroSidesKeepTheSurfacesOwnOrTheDefault) {
  const ConfigureCase cases[] = {
      {"the compositor's size is taken", 800, 480, {600, 400}, {800, 480}},
      {"0 x 0 before any size: the window's default", 0, 0, {0, 0}, kDefaultWindowExtent},
      {"0 x 0 later: the size it had", 0, 0, {1024, 768}, {1024, 768}},
      {"one side given, the other kept", 0, 300, {1024, 768}, {1024, 300}},
      {"a negative side is none", -5, 200, {640, 480}, {640, 200}},
  };
  for (const ConfigureCase& c : cases) {
    const SurfaceExtent got = ConfiguredExtent(c.width, c.height, c.current, kDefaultWindowExtent);
    EXPECT_EQ(got.width, c.expected.width) << c.message;
    EXPECT_EQ(got.height, c.expected.height) << c.message;
  }
}

struct ScaleCase {
  const char* message;
  SurfaceExtent logical;
  // The second number is the fractional scale in 120ths, 0 for none: 180 is 1.5, so 600 x 400
  // becomes 900 x 600. 150 is 1.25: 1001 gives 1251.25, so 1251, and 3 gives 3.75, so 4.
  SurfaceScale scale;
  SurfaceExtent expected;
};

TEST(SurfaceSize, TheBufferFollowsTheWholeOrFractionalScale) {
  const ScaleCase cases[] = {
      {"scale 1", {600, 400}, {1, 0}, {600, 400}},
      {"buffer scale 2", {600, 400}, {2, 0}, {1200, 800}},
      {"a fractional scale replaces the whole one", {600, 400}, {2, 180}, {900, 600}},
      {"1.25 rounds half away from zero", {1001, 3}, {1, 150}, {1251, 4}},
      {"a scale below 1 (0 or less) is 1", {640, 480}, {0, 0}, {640, 480}},
      {"never below 1 x 1", {1, 1}, {1, 30}, {1, 1}},
  };
  for (const ScaleCase& c : cases) {
    const SurfaceExtent got = BufferExtent(c.logical, c.scale);
    EXPECT_EQ(got.width, c.expected.width) << c.message;
    EXPECT_EQ(got.height, c.expected.height) << c.message;
  }
}

TEST(SurfaceSize, AWindowOnSeveralOutputsTakesTheLargestScale) {
  const std::int32_t scales[] = {1, 3, 2};
  EXPECT_EQ(LargestOutputScale(scales, 3), 3);
  EXPECT_EQ(LargestOutputScale(scales, 1), 1);
  // With no outputs the array is not needed and the scale is 1.
  EXPECT_EQ(LargestOutputScale(nullptr, 0), 1);
}

}  // namespace
