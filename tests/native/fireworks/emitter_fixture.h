// Helpers of the fireworks tests: seeded emitters, forced patterns and bursts, and seeds that give chosen draws.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/random_source.h"
#include "fireworks/emitter.h"
#include "fireworks/tick_source.h"

// The pattern's name, for test names and messages ("Sphere"; "pattern 3" for a value that names none).
inline std::string PatternName(BurstPattern pattern) {
  static const struct {
    BurstPattern pattern;
    const char* name;
  } kNames[] = {{Sphere, "Sphere"}, {Comets, "Comets"},   {Cascade, "Cascade"},
                {Knot, "Knot"},     {TiltedDisc, "TiltedDisc"}, {FlatBurst, "FlatBurst"},
                {Spray, "Spray"},   {PulsingSphere, "PulsingSphere"}, {Wave, "Wave"}};
  for (const auto& entry : kNames) {
    if (entry.pattern == pattern) return entry.name;
  }
  return "pattern " + std::to_string(static_cast<int>(pattern));
}

// How GoogleTest prints a pattern in a failure (instead of its bytes).
inline void PrintTo(BurstPattern pattern, std::ostream* stream) { *stream << PatternName(pattern); }

// Elapsed seconds that give a timeStep of one step (within a rounding).
constexpr float kOneStepSeconds = 1.0f / 59.988003f;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// The next count draws of the random source after seeding it with seed.
inline std::vector<int> DrawsAfterSeed(std::uint32_t seed, int count) {
  SeedRandom(seed);
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(RandomNumber());
  return draws;
}

// The first seed whose next count draws satisfy accept; fails the test when none of the first 2^27 does.
inline std::uint32_t FindSeed(int count, const std::function<bool(const std::vector<int>&)>& accept) {
  std::vector<int> draws(count);
  for (std::uint32_t seed = 1; seed < (1u << 27); ++seed) {
    SeedRandom(seed);
    for (int i = 0; i < count; ++i) draws[i] = RandomNumber();
    if (accept(draws)) return seed;
  }
  ADD_FAILURE() << "no seed gives the wanted draws";
  return 0;
}

// An emitter created with count particles (no device natively) on a fixed seed and tick count.
class SeededEmitter {
 public:
  explicit SeededEmitter(std::uint32_t count = 128, std::uint32_t seed = 12345) {
    SetTickMilliseconds(0);
    SeedRandom(seed);
    result = emitter.Create(count);
  }
  ~SeededEmitter() {
    emitter.ReleaseVertexBuffer();
    emitter.FreeParticles();
  }

  Particle& operator[](std::uint32_t i) { return emitter.particles[i]; }

  // Makes the current launch rise with pattern and places the rocket at its burst height, so that the next Update
  // runs the burst initialiser.
  void ArmBurst(BurstPattern burstPattern) {
    emitter.pattern = burstPattern;
    for (std::uint32_t i = 0; i < emitter.particleCount; ++i) emitter.particles[i].position.y = emitter.burstHeight;
  }

  // ArmBurst, then one Update of elapsedSeconds (the burst call).
  void BurstWith(BurstPattern burstPattern, float elapsedSeconds = kOneStepSeconds) {
    ArmBurst(burstPattern);
    emitter.Update(elapsedSeconds);
  }

  std::vector<Particle> Snapshot() const {
    return std::vector<Particle>(emitter.particles, emitter.particles + emitter.particleCount);
  }

  // Updates until the emitter relaunches (burst back to 0 after having been 1) or limit calls have passed; returns
  // the calls made.
  int RunUntilRelaunch(float elapsedSeconds, int limit) {
    int calls = 0;
    while (calls < limit) {
      const bool wasBursting = emitter.burst == 1;
      emitter.Update(elapsedSeconds);
      ++calls;
      if (wasBursting && emitter.burst == 0) break;
    }
    return calls;
  }

  Emitter emitter;
  HRESULT result = E_FAIL;
};

inline float Length(const Float3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
