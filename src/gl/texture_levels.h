// An embedded DDS texture decoded for upload: every level of its full mip chain as 32-bit ARGB words, which
// OpenGL takes as they are (GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV). Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TextureLevel {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> texels;  // width x height, top row first
};

// Decodes the file's top level and builds the full chain down to 1 x 1 with the box filter, as the Windows build's
// texture loader does (no colour key). False with *error set when the file is refused.
bool DecodeTextureLevels(const void* dds, std::size_t size, std::vector<TextureLevel>* levels, std::string* error);

// True when every texel of the level is the same word (stored in *texel): a picture that drawing can replace with a
// clear in that colour.
bool IsFlatLevel(const TextureLevel& level, std::uint32_t* texel);
