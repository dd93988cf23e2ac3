// One frame of the eight 128-particle emitters, per burst pattern and for a mixed display with launches.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/random_source.h"
#include "fireworks/emitter.h"
#include "fireworks/tick_source.h"

namespace {

constexpr int kEmitters = 8;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// The frame's Update of all eight emitters, each held in the burst phase of one pattern: a burst about to fade out
// gets its life back (a store, no relaunch), so every measured frame runs the pattern's motion rule.
void BM_BurstFrame(benchmark::State& state) {
  const auto pattern = static_cast<BurstPattern>(state.range(0));
  SeedRandom(12345);
  Emitter emitters[kEmitters];
  for (Emitter& emitter : emitters) {
    emitter.Create(128);
    emitter.pattern = pattern;
    for (std::uint32_t i = 0; i < emitter.particleCount; ++i) emitter.particles[i].position.y = emitter.burstHeight;
    emitter.Update(kFrameSeconds);  // the burst call
  }
  std::uint32_t milliseconds = 0;
  for (auto _ : state) {
    SetTickMilliseconds(milliseconds += 17);
    for (Emitter& emitter : emitters) {
      emitter.Update(kFrameSeconds);
      if (emitter.life < 0.05f) emitter.life = 1.0f;
    }
    benchmark::DoNotOptimize(emitters[kEmitters - 1].particles[127].position);
  }
  for (Emitter& emitter : emitters) emitter.FreeParticles();
}
BENCHMARK(BM_BurstFrame)
    ->ArgName("pattern")
    ->Arg(Sphere)
    ->Arg(Comets)
    ->Arg(Cascade)
    ->Arg(Knot)
    ->Arg(TiltedDisc)
    ->Arg(FlatBurst)
    ->Arg(Spray)
    ->Arg(PulsingSphere)
    ->Arg(Wave);

// The frame as the display runs it: eight emitters with their own random patterns, rising, bursting, fading and
// relaunching.
void BM_DisplayFrame(benchmark::State& state) {
  SeedRandom(12345);
  Emitter emitters[kEmitters];
  for (Emitter& emitter : emitters) emitter.Create(128);
  std::uint32_t milliseconds = 0;
  for (auto _ : state) {
    SetTickMilliseconds(milliseconds += 17);
    for (Emitter& emitter : emitters) emitter.Update(kFrameSeconds);
    benchmark::DoNotOptimize(emitters[kEmitters - 1].particles[127].position);
  }
  for (Emitter& emitter : emitters) emitter.FreeParticles();
}
BENCHMARK(BM_DisplayFrame);

}  // namespace
