// The overlay's glyphs as the renderer takes them from its caller: one A4R4G4B4 texture of codes 32..126 laid out
// as the Windows overlay font lays out its own, and each code's place in it. The Linux hack fills it with FreeType
// (linux/glyph_atlas.h); a front end that draws its statistics lines itself (the page, as HTML) gives none.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text_font_layout.h"

struct GlyphAtlas {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint16_t> texels;  // A4R4G4B4, white with the glyph's coverage as alpha, top row first
  float coords[kGlyphSlots][4] = {};  // left u, top v, right u, bottom v per code 32..127
};
