// Emitter construction, device hooks, particle allocation and the launch of a rocket.
#include "fireworks/emitter.h"

#include <ctime>
#include <new>

#include "base/random_source.h"
#include "fireworks/fireworks_constants.h"
#include "fireworks/random_helpers.h"

namespace {

// Launch bounds on a draw of 1..200: the first bound the draw does not exceed picks the pattern.
struct PatternBound {
  int upTo;
  BurstPattern pattern;
};
constexpr PatternBound kPatternBounds[] = {
    {10, Wave},        {20, Sphere},      {35, Comets},    {65, Cascade}, {105, Knot},
    {130, TiltedDisc}, {160, Spray},      {173, FlatBurst}, {200, PulsingSphere},
};

BurstPattern ChoosePattern(int draw) {
  for (const PatternBound& bound : kPatternBounds) {
    if (draw <= bound.upTo) return bound.pattern;
  }
  return PulsingSphere;
}

// Burst heights: 16 + r x 34/32767 for every launch, redrawn as 35 + r x 15/32767 for cascades and 8 + r x
// 15/32767 for waves. The factors are the single-precision quotients.
constexpr float kHeightBase = 16.0f;
constexpr float kHeightFactor = 0.0010376293f;        // 34/32767
constexpr float kLowSpanFactor = 0.00045777764f;      // 15/32767
constexpr float kCascadeHeightBase = 35.0f;
constexpr float kWaveHeightBase = 8.0f;

// Per-particle channels of the one-shared-channel schemes lie in this range.
constexpr float kVariedLow = 0.3f;
constexpr float kVariedHigh = 0.7f;

}  // namespace

Emitter::Emitter()
    : device(nullptr),
      texture(nullptr),
      vertexBuffer(nullptr),
      particleCount(kDefaultParticleCount),
      particles(nullptr),
      pattern(Sphere),
      life(0.0f),
      burst(0),
      burstHeight(0.0f),
      timeStep(0.0f) {
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
}

HRESULT Emitter::SetDevice(IDirect3DDevice8* newDevice) {
  device = newDevice;
  return S_OK;
}

HRESULT Emitter::SetTexture(IDirect3DTexture8* newTexture) {
  texture = newTexture;
  return S_OK;
}

HRESULT Emitter::Create(std::uint32_t count) {
  if (count >= kMinimumParticleCount) particleCount = count;
  if (particleCount < kMinimumParticleCount) particleCount = kMinimumParticleCount;

  // A second Create replaces the first one's objects instead of leaking them.
  ReleaseVertexBuffer();
  FreeParticles();

  // Value-initialised, so that the trail fields read as 0 before any rule has written them.
  particles = new (std::nothrow) Particle[particleCount]();
  if (particles == nullptr) return E_FAIL;

  const HRESULT bufferResult = CreateVertexBuffer();
  Launch();
  return bufferResult;
}

HRESULT Emitter::FreeParticles() {
  delete[] particles;
  particles = nullptr;
  return S_OK;
}

void Emitter::Launch() {
  if (particles == nullptr) return;  // nothing to launch before Create or after FreeParticles
  pattern = ChoosePattern(RandomNumber() % 200 + 1);

  burstHeight = kHeightBase + static_cast<float>(RandomNumber()) * kHeightFactor;
  if (pattern == Cascade) {
    burstHeight = kCascadeHeightBase + static_cast<float>(RandomNumber()) * kLowSpanFactor;
  } else if (pattern == Wave) {
    burstHeight = kWaveHeightBase + static_cast<float>(RandomNumber()) * kLowSpanFactor;
  }

  const float c1 = RandomRange(0.0f, 1.0f);
  const float c2 = RandomRange(0.0f, 1.0f);
  const float c3 = RandomRange(0.0f, 1.0f);
  const float c4 = RandomRange(0.0f, 1.0f);
  const float c5 = RandomRange(0.0f, 1.0f);
  const float c6 = RandomRange(0.0f, 1.0f);
  const float launchX = RandomRange(-kLaunchHalfWidth, kLaunchHalfWidth);
  const int scheme = RandomNumber() % 100;
  const int subScheme = RandomNumber() % 99;

  for (std::uint32_t i = 0; i < particleCount; ++i) {
    Particle& particle = particles[i];
    particle.position = Float3{launchX, kLaunchY, kLaunchZ};
    particle.velocity = Float3{0.0f, kRiseSpeed, 0.0f};
    particle.phase = kLaunchPhase;
    particle.phaseRate = kLaunchPhase;
    // Channels are drawn in the order r, g, b of the scheme; shared ones draw nothing.
    ParticleColor& color = particle.color;
    if (scheme < 5) {
      color.r = RandomRange(0.0f, 1.0f);
      color.g = RandomRange(0.0f, 1.0f);
      color.b = RandomRange(0.0f, 1.0f);
    } else if (scheme < 45) {
      if (subScheme < 33) {
        color.r = c4;
        color.g = RandomRange(kVariedLow, kVariedHigh);
        color.b = RandomRange(kVariedLow, kVariedHigh);
      } else if (subScheme < 66) {
        color.r = RandomRange(kVariedLow, kVariedHigh);
        color.g = c5;
        color.b = RandomRange(kVariedLow, kVariedHigh);
      } else {
        color.r = RandomRange(kVariedLow, kVariedHigh);
        color.g = RandomRange(kVariedLow, kVariedHigh);
        color.b = c6;
      }
    } else {
      color = ParticleColor{c1, c2, c3};
    }
    particle.alpha = 1.0f;
  }

  life = 1.0f;
  burst = 0;
}
