// The per-frame update of an emitter: rise, burst, the four motion rules with their fades, and the relaunch.
#include <cmath>

#include "fireworks/emitter.h"
#include "fireworks/fireworks_constants.h"
#include "fireworks/random_helpers.h"
#include "fireworks/tangent.h"
#include "fireworks/tick_source.h"

namespace {

// The wave's vertical wobble: amplitude RandomRange(0.2, 0.5) x 0.45 per step, sine of the tick count x 0.004
// (a period of about 1.57 s).
constexpr double kWaveRadiansPerMillisecond = 0.004;
constexpr float kWaveAmplitudeLow = 0.2f;
constexpr float kWaveAmplitudeHigh = 0.5f;
constexpr float kWaveAmplitudeScale = 0.45f;
// The line spreads while its last two particles are at most this far apart in x (after truncation toward zero).
constexpr float kWaveSpreadLimit = 6.0f;

}  // namespace

void Emitter::StepAll() {
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    Particle& particle = particles[i];
    particle.position.x += particle.velocity.x * timeStep;
    particle.position.y += particle.velocity.y * timeStep;
    particle.position.z += particle.velocity.z * timeStep;
  }
}

void Emitter::Fade(float rate) {
  life -= rate * timeStep;
  if (!(life > 0.0f)) life = 0.0f;
}

HRESULT Emitter::Update(float elapsedSeconds) {
  timeStep = elapsedSeconds * kStepsPerSecond;
  // A frame of unknown or unbounded length (NaN, infinite, or so long that the product overflows) moves nothing:
  // NaN would otherwise stick in a rising rocket for good (it never reaches its burst height), and an infinite step
  // turns the zero velocity components into NaN positions.
  if (!std::isfinite(timeStep)) timeStep = 0.0f;
  if (particles == nullptr) return S_OK;

  if (!(life > 0.0f)) {
    Launch();
    return S_OK;
  }

  if (burst == 0) {
    if (particles[0].position.y >= burstHeight) {
      burst = 1;
      RunBurstInitialiser();
      return S_OK;
    }
    StepAll();
    return S_OK;
  }

  switch (pattern) {
    case Comets:
      MoveComets();
      break;
    case PulsingSphere:
      MovePulsing();
      break;
    case Wave:
      MoveWave();
      break;
    case Sphere:
    case Cascade:
    case Knot:
    case TiltedDisc:
    case FlatBurst:
    case Spray:
    default:
      MovePlain(kFastFade);
      break;
  }
  return S_OK;
}

void Emitter::MovePlain(float fadeRate) {
  Fade(fadeRate);
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    Particle& particle = particles[i];
    particle.position.x += particle.velocity.x * timeStep;
    particle.position.y += particle.velocity.y * timeStep;
    particle.position.z += particle.velocity.z * timeStep;
    particle.alpha = life;
  }
}

void Emitter::MovePulsing() {
  Fade(kSlowFade);
  // The tangents of a block are taken first and kept in memory: they then run side by side, and the motion loop
  // reads each one as a clean scalar (a tangent passed on in a register carries stale upper lanes into the
  // compiler's paired x-y arithmetic, where denormal garbage costs microcode assists).
  float phases[kTangentBlock];
  float surges[kTangentBlock];
  for (std::uint32_t first = 0; first < particleCount; first += kTangentBlock) {
    const std::uint32_t count = particleCount - first < kTangentBlock ? particleCount - first : kTangentBlock;
    Particle* block = particles + first;
    for (std::uint32_t i = 0; i < kTangentBlock; ++i) phases[i] = i < count ? block[i].phase : 0.0f;
    // Unclamped on purpose: negative while the particle surges back, very large as the phase passes a pole.
    BlockTangents(phases, surges);
    for (std::uint32_t i = 0; i < count; ++i) {
      Particle& particle = block[i];
      particle.position.x += surges[i] * particle.velocity.x * timeStep * 0.5f;
      particle.position.y += surges[i] * particle.velocity.y * timeStep * 0.5f;
      particle.phase += particle.phaseRate * timeStep;
      particle.alpha = life;
    }
  }
}

void Emitter::MoveComets() {
  if (particleCount <= kCometHeads) {
    MovePlain(kFastFade);
    return;
  }
  Fade(kSlowFade);
  for (std::uint32_t i = 0; i < kCometHeads; ++i) {
    Particle& head = particles[i];
    head.previousX = head.position.x;
    head.previousY = head.position.y;
    head.position.x += std::sin(head.phase) * head.velocity.x * timeStep * 0.5f;
    head.position.y += std::cos(head.phase) * head.velocity.y * timeStep * 0.5f;
    head.phase += head.phaseRate * timeStep;
    head.alpha = life;
  }
  // Link i takes the place its leader i - 8 had before this call (the leader is already processed), so the trail
  // is measured in calls, not in time.
  for (std::uint32_t i = kCometHeads; i < particleCount; ++i) {
    Particle& link = particles[i];
    const Particle& leader = particles[i - kCometHeads];
    link.previousX = link.position.x;
    link.previousY = link.position.y;
    link.position.x = leader.previousX;
    link.position.y = leader.previousY;
    link.alpha = leader.alpha - kCometLinkFade;
    if (link.alpha < 0.0f) link.alpha = 0.0f;
  }
}

void Emitter::MoveWave() {
  Fade(kSlowFade);
  const std::uint32_t milliseconds = ReadTickMilliseconds();
  const float amplitude = RandomRange(kWaveAmplitudeLow, kWaveAmplitudeHigh);
  const float angle = static_cast<float>(static_cast<double>(milliseconds) * kWaveRadiansPerMillisecond);
  const float wobble = amplitude * std::sin(angle) * kWaveAmplitudeScale;

  Particle& last = particles[particleCount - 1];
  Particle& nextToLast = particles[particleCount - 2];
  for (std::uint32_t i = 0; i < particleCount; ++i) {
    Particle& particle = particles[i];
    particle.previousY = particle.position.y;
    if (i < 2) {
      particle.position.y += wobble * timeStep;
    } else {
      particle.position.y = particles[i - 2].previousY;
    }
    // Tested anew for every particle with the current positions. std::trunc keeps the truncation defined for
    // every float (an int conversion is not for huge or non-finite distances).
    const float spread = std::trunc(last.position.x - nextToLast.position.x);
    if (std::fabs(spread) <= kWaveSpreadLimit) {
      if (i % 2 == 0) {
        particle.position.x += particle.velocity.x * timeStep;
      } else {
        particle.position.x -= particle.velocity.x * timeStep;
      }
    }
    particle.position.y += particle.velocity.y * timeStep;
    particle.position.z += particle.velocity.z * timeStep;
    particle.alpha = life;
  }
}
