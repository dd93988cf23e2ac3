// The saver's three embedded textures, computed in integer arithmetic so that every machine writes the same bytes.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint32_t kGeneratedTextureEdge = 128;

struct GeneratedTexture {
  std::uint32_t resourceId;  // DDATA resource number
  const char* fileName;      // below resources/
  std::vector<std::uint8_t> (*generate)();
};

// Mottled light-blue pool floor, 128 x 128 X8R8G8B8, tiling seamlessly (the water repeats it).
std::vector<std::uint8_t> GeneratePoolFloorDds();
// All black, 128 x 128 R8G8B8: the sky's faces.
std::vector<std::uint8_t> GenerateSkyFaceDds();
// White eight-pointed star flare on black, 128 x 128 X8R8G8B8, black along every edge: the particle sprite.
std::vector<std::uint8_t> GenerateParticleFlareDds();

extern const GeneratedTexture kGeneratedTextures[3];
