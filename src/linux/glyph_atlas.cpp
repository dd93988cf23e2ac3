// The overlay's glyphs, found with fontconfig and rendered with FreeType.
#include "linux/glyph_atlas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace {

// Turns a font face name into a texture of glyphs. BuildGlyphAtlas gets a file path from
// FindFontFile, opens it with FreeType at a pixel size worked out from the points, and renders one
// code after another into an 8-bit coverage buffer, with a GlyphPen carried from glyph to glyph
// for placement. The finished coverage is then converted to texels in one sweep. Every failing
// return comes before the first write to the atlas, so a refused font leaves it as it was.
constexpr unsigned kScreenDotsPerInch = 96;  // what the Windows overlay sees on an ordinary screen

// The file of the best match for face (bold or regular), or "" when fontconfig knows none.
std::string FindFontFile(const char* face, bool bold) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return "";
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  // Both substitutions must run before FcFontMatch: they add the configured aliases and fill in
  // the defaults that the matcher compares. The match is the nearest font, so its family may
  // differ from face.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  if (match != nullptr) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
      // The path belongs to the match pattern, so it is copied before that pattern is destroyed.
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return file;
}

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

}  // namespace

bool BuildGlyphAtlas(const char* face, unsigned points, bool bold, GlyphAtlas* atlas, std::string* error) {
  const std::string file = FindFontFile(face, bold);
  if (file.empty()) {
    *error = std::string("no font file for \"") + face + "\"";
    return false;
  }
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) {
    *error = "FreeType could not start";
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), file.c_str(), 0, &rawFace) != 0) {
    *error = file + ": FreeType cannot read it";
    return false;
  }
  // Declared after library, so it is destroyed first: a face must be released while its library
  // still exists.
  std::unique_ptr<FT_FaceRec_, FaceCloser> fontFace(rawFace);
  // The em height in pixels, as a font of `points` points gets it on the screen.
  const unsigned pixelHeight = (points * kScreenDotsPerInch + 36) / 72;
  // Width 0 means the same as the height. The height is rounded to the nearest pixel: 10 points
  // give (960 + 36) / 72 = 13.
  if (FT_Set_Pixel_Sizes(fontFace.get(), 0, pixelHeight) != 0) {
    *error = file + ": no size of " + std::to_string(pixelHeight) + " pixels";
    return false;
  }
  const FT_Size_Metrics& metrics = fontFace->size->metrics;
  // Metrics are in 1/64 pixel and rounded up so no row is cut: 705 becomes 768 >> 6 = 12. The
  // descender is negative below the baseline, hence the sign change.
  const int ascent = static_cast<int>((metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-metrics.descender + 63) >> 6);
  const unsigned cellHeight = static_cast<unsigned>(ascent + descent);

  atlas->width = atlas->height = GlyphTextureEdge(points);
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(atlas->width) * atlas->height, 0);
  GlyphPen pen;
  for (unsigned code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const bool rendered = FT_Load_Char(fontFace.get(), code, FT_LOAD_RENDER) == 0;
    const FT_GlyphSlot slot = fontFace->glyph;
    const unsigned advance = rendered ? static_cast<unsigned>((slot->advance.x + 32) >> 6) : 0;
    // A code that failed to render is still placed, with advance 0, before the loop skips its
    // bitmap.
    const GlyphPen at = PlaceGlyph(pen, advance, cellHeight, atlas->width, atlas->height,
                                   atlas->coords[code - kFirstGlyphCode]);
    if (!rendered) continue;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // The baseline lies ascent rows below the cell's top, and bitmap_top counts up from it: with
      // at.y 0, ascent 12 and bitmap_top 9, row 0 lands on y 3.
      const int y = static_cast<int>(at.y) + ascent - slot->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= static_cast<int>(atlas->height)) continue;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = static_cast<int>(at.x) + slot->bitmap_left + static_cast<int>(column);
        if (x < 0 || x >= static_cast<int>(atlas->width)) continue;
        const std::uint8_t value = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
        std::uint8_t& texel = coverage[static_cast<std::size_t>(y) * atlas->width + static_cast<unsigned>(x)];
        // Keeping the larger value stops a glyph that reaches into its neighbour's cell from
        // erasing pixels already there.
        if (value > texel) texel = value;
      }
    }
  }
  // White text on black, as the Windows font draws it into its bitmap, turned into texels by the same rule.
  atlas->texels.resize(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    const std::uint32_t grey = coverage[i];
    atlas->texels[i] = GlyphTexel(grey << 16 | grey << 8 | grey);
  }
  return true;
}
