// The clock of a reproducible run (the hack's --frames N, the page's frames=N): every frame is 1/60 s of simulated
// time, and the tick count the wave pattern reads advances with it, so that a seed and a frame count give the same
// frame in every build, whatever the machine's speed.
#pragma once

#include <cstdint>

constexpr float kReproducibleFrameSeconds = 1.0f / 60.0f;

// The simulated tick count, in milliseconds, at the start of frame framesDrawn (0 for the first) of such a run.
constexpr std::uint32_t ReproducibleTickMilliseconds(std::uint32_t framesDrawn) {
  return static_cast<std::uint32_t>(framesDrawn * 1000ull / 60);
}
