// The overlay's glyphs: codes 32..126 of a font found through fontconfig, rendered with FreeType into one texture
// laid out as the Windows overlay font lays out its own. No GL call.
#pragma once

#include <string>

#include "gl/overlay_glyphs.h"

// The face (e.g. "Arial", which fontconfig matches with Liberation Sans) at `points` points on a 96-dpi screen,
// bold when asked. False with *error set when no font file is found or FreeType cannot read it.
bool BuildGlyphAtlas(const char* face, unsigned points, bool bold, GlyphAtlas* atlas, std::string* error);
