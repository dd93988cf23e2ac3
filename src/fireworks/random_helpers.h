// Random floats and unit directions drawn from the process-wide 0..32767 source.
#pragma once

#include "fireworks/float3.h"

// 1/32767 in single precision: a draw of 0 gives low, a draw of 32767 gives high (up to rounding).
constexpr float kRandomScale = 3.0518509e-05f;

// low + r x (1/32767) x (high - low) for the next random integer r; one draw.
float RandomRange(float low, float high);

// A direction uniform on the unit sphere: z = RandomRange(-1, 1), then phi = RandomRange(-pi, pi); two draws.
Float3 RandomDirection();
