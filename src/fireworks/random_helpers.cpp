// Random floats and unit directions drawn from the process-wide 0..32767 source.
#include "fireworks/random_helpers.h"

#include <cmath>

#include "base/random_source.h"
#include "fireworks/fireworks_constants.h"

float RandomRange(float low, float high) {
  const float draw = static_cast<float>(RandomNumber());
  return low + draw * kRandomScale * (high - low);
}

Float3 RandomDirection() {
  const float z = RandomRange(-1.0f, 1.0f);
  const float phi = RandomRange(-kPi, kPi);
  // The draws keep |z| <= 1 exactly (checked over all 32768 values), so the root is always of a number >= 0.
  const float r = std::sqrt(1.0f - z * z);
  return Float3{r * std::cos(phi), r * std::sin(phi), z};
}
