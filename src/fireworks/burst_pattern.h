// The nine burst patterns of a launch; the values are those stored in Emitter::pattern.
#pragma once

#include <cstdint>

enum BurstPattern : std::int32_t {
  Sphere = 1,          // random directions, random speeds
  Comets = 2,          // eight fast curling heads, each with a fading trail
  Cascade = 4,         // downward cone
  Knot = 5,            // curve traced by particle index with three random frequencies
  TiltedDisc = 6,      // disc in the tilted plane x = z
  FlatBurst = 7,       // flat burst in the x-y plane
  Spray = 9,           // wide, slowly sinking spray along x
  PulsingSphere = 11,  // sphere whose particles surge back and forth
  Wave = 15,           // low horizontal line that spreads and carries a travelling wave
};

// Every pattern once, in value order (for tables over all patterns).
constexpr BurstPattern kAllBurstPatterns[] = {Sphere,     Comets, Cascade,       Knot, TiltedDisc,
                                              FlatBurst, Spray,  PulsingSphere, Wave};
constexpr int kBurstPatternCount = 9;
