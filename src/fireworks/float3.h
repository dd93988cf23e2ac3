// Three single-precision floats: a position, a velocity or a direction in world space (y up).
#pragma once

struct Float3 {
  float x;
  float y;
  float z;
};
