// The page's drawing buffer size: the density applied, the pixel cap held with the aspect kept.
#include "web/drawing_buffer_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Sends page sizes and densities through the sizing function and checks the buffer against exact
// numbers, then against bounds. The table covers both sides of the pixel cap and input that gives
// no usable side. The second test takes sizes well over the cap and checks aspect and pixel count
// without fixed results.
struct Sizing {
  const char* what;
  double cssWidth, cssHeight, ratio;
  int width, height;
};

// Under the cap a side is rounded: 1366 * 1.25 = 1707.5 gives 1708. Over it both sides shrink by
// one factor and are cut down: for 100000 x 100 that is sqrt(8294400 / 10000000), about 0.91074,
// which gives 91073 x 91.
const Sizing kSizings[] = {
    {"density 1", 1024, 768, 1.0, 1024, 768},
    {"density 2", 400, 300, 2.0, 800, 600},
    {"fractional density rounds", 1366, 768, 1.25, 1708, 960},
    {"exactly the cap", 3840, 2160, 1.0, 3840, 2160},
    {"1920 x 1080 at density 2 is the cap", 1920, 1080, 2.0, 3840, 2160},
    {"density 8 on 1920 x 1080", 1920, 1080, 8.0, 3840, 2160},
    {"4096 x 2304 at density 2", 4096, 2304, 2.0, 3840, 2160},
    {"square at density 8", 1080, 1080, 8.0, 2880, 2880},
    {"very wide, under the cap", 100000, 10, 1.0, 100000, 10},
    {"very wide, over it", 100000, 100, 1.0, 91073, 91},
    {"a side held at 1", 1e9, 0.5, 1.0, 8294400, 1},
    {"zero size", 0, 0, 1.0, 1, 1},
    {"no density", 640, 480, 0.0, 640, 480},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), 480, 1.0, 1, 480},
};

TEST(DrawingBufferSize, CapsThePixelCountKeepingTheAspect) {
  for (const Sizing& expected : kSizings) {
    const BufferSize size = CappedDrawingBufferSize(expected.cssWidth, expected.cssHeight, expected.ratio);
    EXPECT_EQ(size.width, expected.width) << expected.what;
    EXPECT_EQ(size.height, expected.height) << expected.what;
    EXPECT_LE(static_cast<long long>(size.width) * size.height, kMaxDrawingBufferPixels) << expected.what;
  }
}

// Every capped size is within one pixel of the asked aspect and within a row or column of the cap.
TEST(DrawingBufferSize, ACappedBufferFillsTheCapAtTheAskedAspect) {
  for (double aspect : {1.0, 4.0 / 3.0, 16.0 / 9.0, 21.0 / 9.0, 0.5}) {
    const double cssHeight = 1200, cssWidth = cssHeight * aspect;
    const BufferSize size = CappedDrawingBufferSize(cssWidth, cssHeight, 6.0);
    EXPECT_NEAR(size.width, size.height * aspect, 1.0 + aspect) << aspect;
    const long long pixels = static_cast<long long>(size.width) * size.height;
    EXPECT_LE(pixels, kMaxDrawingBufferPixels) << aspect;
    // Cutting takes less than one pixel off each side, so (width + 1) * (height + 1) is more than
    // the cap.
    EXPECT_GT(pixels, kMaxDrawingBufferPixels - size.width - size.height - 1) << aspect;
  }
}

}  // namespace
