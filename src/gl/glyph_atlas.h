// The overlay's glyphs: codes 32..126 of a font found through fontconfig, rendered with FreeType into one texture
// laid out as the Windows overlay font lays out its own. No GL call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/text_font_layout.h"

struct GlyphAtlas {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint16_t> texels;  // A4R4G4B4, white with the glyph's coverage as alpha, top row first
  float coords[kGlyphSlots][4] = {};  // left u, top v, right u, bottom v per code 32..127
};

// The face (e.g. "Arial", which fontconfig matches with Liberation Sans) at `points` points on a 96-dpi screen,
// bold when asked. False with *error set when no font file is found or FreeType cannot read it.
bool BuildGlyphAtlas(const char* face, unsigned points, bool bold, GlyphAtlas* atlas, std::string* error);
