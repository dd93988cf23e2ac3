// A fast single-precision tangent for the pulsing sphere's hot loop.
#pragma once

#include <cmath>

// Arguments up to this size are reduced by pi/2 in double precision, exact to about 1e-11 (|quadrant| < 64000).
constexpr float kReducedTangentLimit = 100000.0f;

// tan(radians) for |radians| <= kReducedTangentLimit, rounded to single precision: the remainder r of the reduction
// by pi/2 goes through the convergent r (10395 - 1260 r^2 + 21 r^4) / (10395 - 4725 r^2 + 210 r^4 - r^6) of
// Lambert's continued fraction, whose relative error is below 6e-11 for |r| <= pi/4. The result differs from the
// correctly rounded tangent by one unit in about 1 of 200000 arguments. Beyond the limit the result is meaningless
// but defined (NaN stays NaN); callers take the library's tangent there. Free of branches and of integer
// conversions, so that the compiler runs a loop of calls two to a vector.
inline float ReducedTangent(float radians) {
  constexpr double kHalfPi = 1.5707963267948966;
  constexpr double kTwoOverPi = 0.63661977236758134;
  // Adding and subtracting 1.5 x 2^52 rounds a double below 2^51 to the nearest integer (ties to even).
  constexpr double kRoundingShift = 6755399441055744.0;
  const double x = radians;
  const double quadrant = (x * kTwoOverPi + kRoundingShift) - kRoundingShift;
  const double r = x - quadrant * kHalfPi;
  const double z = r * r;
  const double numerator = r * (10395.0 + z * (-1260.0 + z * 21.0));
  const double denominator = 10395.0 + z * (-4725.0 + z * (210.0 - z));
  // In an odd quadrant tan(x) = -cot(r). The weights are exactly 0 or 1, so the selection is exact; r is never 0
  // there, since no float is an odd multiple of pi/2.
  const double halfQuadrant = (quadrant * 0.5 + kRoundingShift) - kRoundingShift;
  const double odd = std::fabs(quadrant - 2.0 * halfQuadrant);
  const double even = 1.0 - odd;
  return static_cast<float>((numerator * even - denominator * odd) / (denominator * even + numerator * odd));
}

// tan(radians) rounded to single precision for every float: ReducedTangent within its limit, the C library's
// tangent beyond it (and for NaN and infinities). The Windows build always takes the library's tangent: creating a
// Direct3D device (without D3DCREATE_FPU_PRESERVE) switches the x87 unit to 24-bit precision, which would ruin the
// double-precision reduction, while the library's tangent keeps its accuracy; speed matters little there.
inline float Tangent(float radians) {
#ifdef _WIN32
  return std::tan(radians);
#else
  return std::fabs(radians) <= kReducedTangentLimit ? ReducedTangent(radians) : std::tan(radians);
#endif
}

// Tangents taken a block at a time: natively the reduced tangents of the whole block first (branch-free, so the
// compiler runs them two to a vector), then the library's tangent for the rare arguments beyond the limit.
constexpr unsigned kTangentBlock = 64;

inline void BlockTangents(const float (&radians)[kTangentBlock], float (&tangents)[kTangentBlock]) {
#ifdef _WIN32
  for (unsigned i = 0; i < kTangentBlock; ++i) tangents[i] = std::tan(radians[i]);
#else
  for (unsigned i = 0; i < kTangentBlock; ++i) tangents[i] = ReducedTangent(radians[i]);
  for (unsigned i = 0; i < kTangentBlock; ++i) {
    if (!(std::fabs(radians[i]) <= kReducedTangentLimit)) tangents[i] = std::tan(radians[i]);
  }
#endif
}
