// The water's velocity rule for a row, four cells at a time where SSE is available (bit-identical either way).
#include "water/water_wave_row.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Velocities within +-0.01 (inclusive) are left undamped so that small ripples persist.
constexpr float kDampingThreshold = 0.01f;
constexpr float kDamping = 0.99f;
constexpr float kWaveCoupling = 0.2f;                   // share of the neighbour-mean difference added per step
constexpr float kEdgeNeighbourWeight = 0.16666667f;     // 1/6
constexpr float kCornerNeighbourWeight = 0.083333336f;  // 1/12
constexpr int kCells = 64;

}  // namespace

// The plain form, one cell after another: the rule on every platform, and the whole path without SSE.
void StepVelocityRowScalar(const float* below, const float* row, const float* above, const float* velocities,
                           float* newVelocities) {
  for (int x = 0; x < kCells; ++x) {
    const float mean = (above[x + 1] + row[x + 2] + row[x] + below[x + 1]) * kEdgeNeighbourWeight +
                       (above[x + 2] + above[x] + below[x + 2] + below[x]) * kCornerNeighbourWeight;
    float v = velocities[x];
    if (v > kDampingThreshold || v < -kDampingThreshold) v = v * kDamping;
    newVelocities[x] = v + (mean - row[x + 1]) * kWaveCoupling;
  }
}

#if defined(__SSE2__)

void StepVelocityRow(const float* below, const float* row, const float* above, const float* velocities,
                     float* newVelocities) {
  const __m128 edgeWeight = _mm_set1_ps(kEdgeNeighbourWeight);
  const __m128 cornerWeight = _mm_set1_ps(kCornerNeighbourWeight);
  const __m128 threshold = _mm_set1_ps(kDampingThreshold);
  const __m128 negativeThreshold = _mm_set1_ps(-kDampingThreshold);
  const __m128 damping = _mm_set1_ps(kDamping);
  const __m128 coupling = _mm_set1_ps(kWaveCoupling);
  for (int x = 0; x < kCells; x += 4) {
    // Same order as the scalar rule: (x, y+1), (x+1, y), (x-1, y), (x, y-1); then the corners.
    const __m128 edges = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_loadu_ps(above + x + 1), _mm_loadu_ps(row + x + 2)),
                                               _mm_loadu_ps(row + x)),
                                    _mm_loadu_ps(below + x + 1));
    const __m128 corners = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_loadu_ps(above + x + 2), _mm_loadu_ps(above + x)),
                                                 _mm_loadu_ps(below + x + 2)),
                                      _mm_loadu_ps(below + x));
    const __m128 mean = _mm_add_ps(_mm_mul_ps(edges, edgeWeight), _mm_mul_ps(corners, cornerWeight));
    __m128 v = _mm_loadu_ps(velocities + x);
    const __m128 damp = _mm_or_ps(_mm_cmpgt_ps(v, threshold), _mm_cmplt_ps(v, negativeThreshold));
    v = _mm_or_ps(_mm_and_ps(damp, _mm_mul_ps(v, damping)), _mm_andnot_ps(damp, v));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(mean, _mm_loadu_ps(row + x + 1)), coupling));
    _mm_storeu_ps(newVelocities + x, v);
  }
}

#else

void StepVelocityRow(const float* below, const float* row, const float* above, const float* velocities,
                     float* newVelocities) {
  StepVelocityRowScalar(below, row, above, velocities, newVelocities);
}

#endif
