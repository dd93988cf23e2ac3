// The velocity rule of the water step for one grid row, on padded rows of heights.
#pragma once

#include <cstdint>

// A row's heights with one wrapped neighbour at each end: padded[0] is column 63, padded[1 + x] column x and
// padded[65] column 0, so that columns x - 1, x and x + 1 are padded[x], padded[x + 1] and padded[x + 2].
constexpr int kPaddedRowLength = 66;

// New velocities of the 64 cells of a row from the padded heights of the rows below (y - 1), the row itself and
// above (y + 1) and the row's current velocities: damping of magnitudes above 0.01, then a fifth of the difference
// between the weighted neighbour mean and the height.
void StepVelocityRow(const float* below, const float* row, const float* above, const float* velocities,
                     float* newVelocities);
// The same, one cell after another (what StepVelocityRow does where SSE is not available).
void StepVelocityRowScalar(const float* below, const float* row, const float* above, const float* velocities,
                           float* newVelocities);
