// The burst initialisers: the velocities (and for some patterns phases and alphas) each pattern starts with.
// Angles are rounded to single precision before their sine, cosine or tangent is taken.
#include <cmath>

#include "base/random_source.h"
#include "fireworks/emitter.h"
#include "fireworks/fireworks_constants.h"
#include "fireworks/random_helpers.h"

namespace {

Float3 Scaled(const Float3& direction, float speed) {
  return Float3{speed * direction.x, speed * direction.y, speed * direction.z};
}

// Sphere: speeds 0.01 .. 0.2 per step along random directions.
constexpr float kSphereSpeedLow = 0.01f;
constexpr float kSphereSpeedHigh = 0.2f;

// Comet heads: speeds 0.4 .. 0.55, phase rates -0.05 .. 0 radians per step.
constexpr float kCometSpeedLow = 0.4f;
constexpr float kCometSpeedHigh = 0.55f;
constexpr float kCometPhaseRateLow = -0.05f;

// Cascade: falls at 0.25 x cos psi, sideways at 0.2 (x) and 0.25 (z) times sin psi.
constexpr float kCascadeSideX = 0.2f;
constexpr float kCascadeFall = 0.25f;
constexpr float kCascadeSideZ = 0.25f;

// Knot: frequencies 4 .. 10; speeds (U(0, 1) x 1/6 + 0.4) x 0.16.
constexpr int kKnotFrequencyCount = 7;
constexpr int kKnotFrequencyBase = 4;
constexpr float kKnotSpeedSpan = 0.1666667f;
constexpr float kKnotSpeedBase = 0.4f;
constexpr float kKnotSpeedScale = 0.16f;

// Tilted disc: signed speeds (U(0, 1) x 0.1 - 0.05) x 1.2, angle 0.1 radians per particle index.
constexpr float kDiscSpeedSpan = 0.1f;
constexpr float kDiscSpeedOffset = 0.05f;
constexpr float kDiscSpeedScale = 1.2f;
constexpr float kDiscAnglePerIndex = 0.1f;

// Flat burst: whole degrees, speeds 0.02 + k/64 for k = 0 .. 31.
constexpr int kDegreesPerTurn = 360;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr int kFlatSpeedSteps = 32;
constexpr float kFlatSpeedStep = 0.015625f;
constexpr float kFlatSpeedBase = 0.02f;

// Spray: x spread 0.2 x tan phi x sin psi, sinking at 0.05 x cos psi, z spread 0.25 x tan psi x sin phi.
constexpr float kSpraySideX = 0.2f;
constexpr float kSprayFall = 0.05f;
constexpr float kSpraySideZ = 0.25f;

// Pulsing sphere: speeds 0.12 .. 0.18, phase rates -0.025 .. 0.025.
constexpr float kPulseSpeedLow = 0.12f;
constexpr float kPulseSpeedHigh = 0.18f;
constexpr float kPulsePhaseRate = 0.025f;

// Wave: x speed 0.005 growing by 0.0002 per particle index, rising 0.05, drifting -0.002 in z.
constexpr float kWaveSpeedX = 0.005f;
constexpr float kWaveSpeedXPerIndex = 0.0002f;
constexpr float kWaveRise = 0.05f;
constexpr float kWaveDriftZ = -0.002f;

}  // namespace

void Emitter::RunBurstInitialiser() {
  switch (pattern) {
    case Sphere:
      BurstSphere();
      break;
    case Comets:
      BurstComets();
      break;
    case Cascade:
      BurstCascade();
      break;
    case Knot:
      BurstKnot();
      break;
    case TiltedDisc:
      BurstTiltedDisc();
      break;
    case FlatBurst:
      BurstFlatBurst();
      break;
    case Spray:
      BurstSpray();
      break;
    case PulsingSphere:
      BurstPulsingSphere();
      break;
    case Wave:
      BurstWave();
      break;
  }
}

void Emitter::BurstSphere() {
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    const float speed = RandomRange(kSphereSpeedLow, kSphereSpeedHigh);
    particles[i].velocity = Scaled(RandomDirection(), speed);
  }
  StepAll();
}

void Emitter::BurstComets() {
  // Too few particles for heads and links: the rocket simply continues upward.
  if (particleCount <= kCometHeads) {
    StepAll();
    return;
  }
  for (std::uint32_t i = 0; i < kCometHeads; ++i) {
    Particle& head = particles[i];
    const float speed = RandomRange(kCometSpeedLow, kCometSpeedHigh);
    head.velocity = Scaled(RandomDirection(), speed);
    head.phase = RandomRange(0.0f, kTwoPi);
    head.phaseRate = RandomRange(kCometPhaseRateLow, 0.0f);
    head.alpha = 1.0f;
  }
  // Each link is 0.05 fainter than its leader; held at 0 so that bursts of more than 168 particles keep their
  // alphas in [0, 1], as the motion rule does from the next call on.
  for (std::uint32_t i = kCometHeads; i < particleCount; ++i) {
    const float alpha = particles[i - kCometHeads].alpha - kCometLinkFade;
    particles[i].alpha = alpha < 0.0f ? 0.0f : alpha;
  }
}

void Emitter::BurstCascade() {
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    const float phi = RandomRange(0.0f, kTwoPi);
    const float psi = RandomRange(0.0f, kQuarterPi);
    const float sigma = std::sin(psi);
    particles[i].velocity = Float3{kCascadeSideX * std::cos(phi) * sigma, -kCascadeFall * std::cos(psi),
                                   kCascadeSideZ * std::sin(phi) * sigma};
  }
  StepAll();
}

void Emitter::BurstKnot() {
  int a = RandomNumber() % kKnotFrequencyCount + kKnotFrequencyBase;
  int b = RandomNumber() % kKnotFrequencyCount + kKnotFrequencyBase;
  int c = RandomNumber() % kKnotFrequencyCount + kKnotFrequencyBase;
  // Three equal frequencies would trace a plain circle; a fixed knot replaces them.
  if (a == b && b == c) {
    a = 8;
    b = 10;
    c = 4;
  }
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    const float speed = (RandomRange(0.0f, 1.0f) * kKnotSpeedSpan + kKnotSpeedBase) * kKnotSpeedScale;
    const float index = static_cast<float>(i);
    const float angleA = index / static_cast<float>(a);
    const float angleB = index / static_cast<float>(b);
    const float angleC = index / static_cast<float>(c);
    particles[i].velocity = Float3{speed * std::cos(angleA), speed * std::sin(angleB), speed * std::cos(angleC)};
  }
  StepAll();
}

void Emitter::BurstTiltedDisc() {
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    const float speed = (RandomRange(0.0f, 1.0f) * kDiscSpeedSpan - kDiscSpeedOffset) * kDiscSpeedScale;
    const float theta = kDiscAnglePerIndex * static_cast<float>(i);
    const float alongX = speed * std::cos(theta);
    particles[i].velocity = Float3{alongX, speed * std::sin(theta), alongX};
  }
  StepAll();
}

void Emitter::BurstFlatBurst() {
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    const float theta = static_cast<float>(RandomNumber() % kDegreesPerTurn) * kDegreesToRadians;
    const float speedX = static_cast<float>(RandomNumber() % kFlatSpeedSteps) * kFlatSpeedStep + kFlatSpeedBase;
    const float speedY = static_cast<float>(RandomNumber() % kFlatSpeedSteps) * kFlatSpeedStep + kFlatSpeedBase;
    particles[i].velocity = Float3{-(speedX * std::sin(theta)), -(speedY * std::cos(theta)), 0.0f};
  }
  StepAll();
}

void Emitter::BurstSpray() {
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    const float phi = RandomRange(0.0f, kTwoPi);
    const float psi = RandomRange(0.0f, kQuarterPi);
    // tan phi is unbounded on purpose: a few particles fly very far along x.
    particles[i].velocity = Float3{kSpraySideX * std::tan(phi) * std::sin(psi), -kSprayFall * std::cos(psi),
                                   kSpraySideZ * std::tan(psi) * std::sin(phi)};
  }
  StepAll();
}

void Emitter::BurstPulsingSphere() {
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    Particle& particle = particles[i];
    const float speed = RandomRange(kPulseSpeedLow, kPulseSpeedHigh);
    particle.velocity = Scaled(RandomDirection(), speed);
    particle.phase = RandomRange(0.0f, kTwoPi);
    particle.phaseRate = RandomRange(-kPulsePhaseRate, kPulsePhaseRate);
  }
}

void Emitter::BurstWave() {
  // The x speed is accumulated from particle to particle, as a running single-precision sum.
  float speedX = kWaveSpeedX;
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    particles[i].velocity = Float3{speedX, kWaveRise, kWaveDriftZ};
    speedX += kWaveSpeedXPerIndex;
  }
}
