// The process-wide random source: a 32-bit linear congruential generator whose bits 16..30 are the result.
#include "base/random_source.h"

namespace {
// Multiplier and increment of a full-period generator modulo 2^32; the top 15 bits below bit 31 are well mixed.
constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;

std::uint32_t randomState = 1u;  // seed 1 until the first SeedRandom, as the C library's rand starts
}  // namespace

void SeedRandom(std::uint32_t seed) { randomState = seed; }

int RandomNumber() {
  randomState = randomState * kMultiplier + kIncrement;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}
