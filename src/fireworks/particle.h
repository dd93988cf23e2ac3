// One star of a firework: the rising rocket and its burst are the same set of these records.
#pragma once

#include "fireworks/float3.h"

// Colour components, each in [0, 1].
struct ParticleColor {
  float r;
  float g;
  float b;
};

struct Particle {
  Float3 position;  // world position
  // x and y before the latest step of the trail rules (comet links, wave line); unused by the other rules.
  float previousX;
  float previousY;
  Float3 velocity;  // world units per step (one step is one timeStep unit, about 1/60 s)
  float phase;      // radians; modulates the motion of the comet heads and of the pulsing sphere
  float phaseRate;  // radians added to phase per step
  ParticleColor color;
  float alpha;      // in [0, 1]: the weight with which the particle adds its light to the picture
};
