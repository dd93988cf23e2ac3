// The vertex of one particle as the point-sprite draw reads it, and the conversion from particle records.
#include "fireworks/particle_vertex.h"

namespace {

std::uint32_t ColorByte(float component) {
  const float scaled = component * 255.0f;
  // The comparisons are false for NaN, which therefore also gives 0.
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFu;
}

}  // namespace

std::uint32_t PackParticleColor(const Particle& particle) {
  return ColorByte(particle.alpha) << 24 | ColorByte(particle.color.r) << 16 | ColorByte(particle.color.g) << 8 |
         ColorByte(particle.color.b);
}

void WriteParticleVertices(const Particle* particles, std::uint32_t count, ParticleVertex* vertices) {
  for (std::uint32_t i = 0; i < count; ++i) {
    vertices[i].x = particles[i].position.x;
    vertices[i].y = particles[i].position.y;
    vertices[i].z = particles[i].position.z;
    vertices[i].diffuse = PackParticleColor(particles[i]);
  }
}
