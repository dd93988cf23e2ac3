// Texture generation: tiling value noise for the pool floor, a radial glow with rays for the flare.
#include "texture_generator.h"

#include "dds_writer.h"

namespace {

constexpr std::uint32_t kEdge = kGeneratedTextureEdge;

// Integer hash of a lattice point (wrapped to the octave's period) to 0..255.
std::uint32_t LatticeValue(std::uint32_t x, std::uint32_t y, std::uint32_t octave) {
  std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ (octave + 1) * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h & 0xFFu;
}

// Smooth step of t in 0..256 to 0..256.
std::uint32_t Fade(std::uint32_t t) { return t * t * (3 * 256 - 2 * t) / (256 * 256); }

// Value noise of one octave at texel (x, y), 0..255, with `cell` texels between lattice points.
std::uint32_t OctaveNoise(std::uint32_t x, std::uint32_t y, std::uint32_t cell, std::uint32_t octave) {
  const std::uint32_t period = kEdge / cell;
  const std::uint32_t x0 = x / cell, y0 = y / cell;
  const std::uint32_t x1 = (x0 + 1) % period, y1 = (y0 + 1) % period;
  const std::uint32_t tx = Fade((x % cell) * 256 / cell), ty = Fade((y % cell) * 256 / cell);
  const std::uint32_t top = LatticeValue(x0, y0, octave) * (256 - tx) + LatticeValue(x1, y0, octave) * tx;
  const std::uint32_t bottom = LatticeValue(x0, y1, octave) * (256 - tx) + LatticeValue(x1, y1, octave) * tx;
  return (top * (256 - ty) + bottom * ty) / (256 * 256);
}

std::uint32_t Clamp255(std::int64_t value) {
  return static_cast<std::uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

std::uint32_t Grey(std::uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

// Intensity 0..256 of a ray along one axis: `along` and `across` in half texels from the centre.
std::int64_t Ray(std::int64_t along, std::int64_t across, std::int64_t length, std::int64_t halfWidth) {
  if (along < 0) along = -along;
  if (across < 0) across = -across;
  if (along >= length || across >= halfWidth) return 0;
  return 256 * (length - along) / length * (halfWidth - across) / halfWidth;
}

}  // namespace

std::vector<std::uint8_t> GeneratePoolFloorDds() {
  std::vector<std::uint32_t> texels(kEdge * kEdge);
  // Octaves of 32, 16, 8 and 4 texels weighted 8 : 4 : 2 : 1.
  const std::uint32_t cells[4] = {32, 16, 8, 4}, weights[4] = {8, 4, 2, 1};
  for (std::uint32_t y = 0; y < kEdge; ++y) {
    for (std::uint32_t x = 0; x < kEdge; ++x) {
      std::uint32_t noise = 0;
      for (std::uint32_t octave = 0; octave < 4; ++octave)
        noise += weights[octave] * OctaveNoise(x, y, cells[octave], octave);
      noise /= 15;  // 0..255
      const std::uint32_t red = 105 + noise * 70 / 255, green = 170 + noise * 60 / 255, blue = 210 + noise * 45 / 255;
      texels[y * kEdge + x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  return WriteDds(kEdge, kEdge, DDS_FORMAT_X8R8G8B8, texels);
}

std::vector<std::uint8_t> GenerateSkyFaceDds() {
  return WriteDds(kEdge, kEdge, DDS_FORMAT_R8G8B8, std::vector<std::uint32_t>(kEdge * kEdge, 0xFF000000u));
}

std::vector<std::uint8_t> GenerateParticleFlareDds() {
  std::vector<std::uint32_t> texels(kEdge * kEdge);
  for (std::uint32_t y = 0; y < kEdge; ++y) {
    for (std::uint32_t x = 0; x < kEdge; ++x) {
      // Offsets from the centre (63.5, 63.5) in half texels: odd numbers in -127..127.
      const std::int64_t dx = 2 * static_cast<std::int64_t>(x) - 127, dy = 2 * static_cast<std::int64_t>(y) - 127;
      const std::int64_t radiusSquared = dx * dx + dy * dy;
      // Glow: (1 - r^2 / R^2)^2 with R = 48 half texels.
      const std::int64_t glowRadiusSquared = 48 * 48;
      std::int64_t glow = 0;
      if (radiusSquared < glowRadiusSquared) {
        const std::int64_t linear = 256 * (glowRadiusSquared - radiusSquared) / glowRadiusSquared;
        glow = linear * linear / 256;
      }
      // Four long rays on the axes, reaching the edge's centre at zero, and four shorter diagonal ones
      // (diagonal offsets u = dx + dy, v = dx - dy are sqrt 2 times the distance).
      const std::int64_t rays = Ray(dx, dy, 127, 5) + Ray(dy, dx, 127, 5) + Ray(dx + dy, dx - dy, 150, 7) +
                                Ray(dx - dy, dx + dy, 150, 7);
      texels[y * kEdge + x] = Grey(Clamp255((glow + rays * 3 / 4) * 255 / 256));
    }
  }
  return WriteDds(kEdge, kEdge, DDS_FORMAT_X8R8G8B8, texels);
}

const GeneratedTexture kGeneratedTextures[3] = {
    {119, "pool_floor.dds", GeneratePoolFloorDds},
    {120, "sky_face.dds", GenerateSkyFaceDds},
    {122, "particle_flare.dds", GenerateParticleFlareDds},
};
