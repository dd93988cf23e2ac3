// The files the Linux program carries inside itself, from resources/ (generated into the build tree at build time).
#pragma once

#include <cstddef>

// 119 of the Windows build: the pool floor, 128 x 128 X8R8G8B8.
extern const unsigned char kPoolFloorDds[];
extern const std::size_t kPoolFloorDdsSize;
// 120: the black sky face, 128 x 128 R8G8B8.
extern const unsigned char kSkyFaceDds[];
extern const std::size_t kSkyFaceDdsSize;
// 122: the particle flare, 128 x 128 X8R8G8B8.
extern const unsigned char kParticleFlareDds[];
extern const std::size_t kParticleFlareDdsSize;
// 130: the water effect's source text (918 bytes, not NUL-terminated).
extern const unsigned char kWaterEffectText[];
extern const std::size_t kWaterEffectTextSize;
