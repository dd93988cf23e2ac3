// The reproducible run's clock: the frame step and the wave pattern's tick count that both the hack and the page use.
#include "core/reproducible_frames.h"

#include <gtest/gtest.h>

TEST(ReproducibleFrames, EveryFrameIsASixtiethOfASecond) { EXPECT_FLOAT_EQ(kReproducibleFrameSeconds, 1.0f / 60.0f); }

TEST(ReproducibleFrames, TheTickCountFollowsTheFramesRoundedDown) {
  struct Case {
    std::uint32_t frame;
    std::uint32_t milliseconds;
  };
  // Frame 1 starts 16.7 ms in, frame 59 at 983.3 ms, frame 240 (the seeded moment) at 4 s; large counts do not wrap
  // in the product.
  for (const Case& c : {Case{0, 0}, Case{1, 16}, Case{59, 983}, Case{60, 1000}, Case{240, 4000},
                        Case{100000000, 1666666666}}) {
    EXPECT_EQ(ReproducibleTickMilliseconds(c.frame), c.milliseconds) << "frame " << c.frame;
  }
}
