// The process-wide random source: integers uniform in 0..32767, the same sequence on every platform.
#pragma once

#include <cstdint>

// Largest value RandomNumber returns; the simulation's formulas rely on this range.
constexpr int kRandomMax = 32767;

// Restarts the sequence; the saver seeds it with the calendar time in seconds.
void SeedRandom(std::uint32_t seed);

// Next number of the sequence, 0..32767.
int RandomNumber();
