// The page's statistics lines are an HTML element over the canvas (the browser lays out its text): the renderer's
// glyph atlas, which the Linux hack renders with FreeType, has no place here and is never asked for.
#include "gl/glyph_atlas.h"

bool BuildGlyphAtlas(const char*, unsigned, bool, GlyphAtlas*, std::string* error) {
  *error = "the web page draws its statistics lines as HTML, not with the renderer's glyphs";
  return false;
}
