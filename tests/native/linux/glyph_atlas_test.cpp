// The overlay's glyphs from the system's fonts: the face the Windows overlay asks for, laid out and converted as
// the Windows font does it.
#include "linux/glyph_atlas.h"

#include <gtest/gtest.h>

#include "scene/scene_resources.h"

namespace {

// Texels with any coverage inside the glyph's cell.
int CoveredTexels(const GlyphAtlas& atlas, char code) {
  const float* coords = atlas.coords[code - kFirstGlyphCode];
  int covered = 0;
  for (unsigned y = static_cast<unsigned>(coords[1] * atlas.height); y < coords[3] * atlas.height; ++y)
    for (unsigned x = static_cast<unsigned>(coords[0] * atlas.width); x < coords[2] * atlas.width; ++x)
      covered += atlas.texels[y * atlas.width + x] != 0 ? 1 : 0;
  return covered;
}

TEST(GlyphAtlas, RendersThePrintableCodesOfTheOverlayFace) {
  GlyphAtlas atlas;
  std::string error;
  ASSERT_TRUE(BuildGlyphAtlas(kOverlayFontFace, kOverlayFontPoints, true, &atlas, &error)) << error;
  EXPECT_EQ(atlas.width, 256u);
  EXPECT_EQ(atlas.height, 256u);
  ASSERT_EQ(atlas.texels.size(), 256u * 256u);
  const char drawn[] = {'0', '9', 'f', 'p', 's', 'x', 'A', '(', ')', '.'};
  for (char code : drawn) EXPECT_GT(CoveredTexels(atlas, code), 5) << code;
  EXPECT_EQ(CoveredTexels(atlas, ' '), 0);
  // 12 points at 96 dpi: a cell 16 pixels high or a few more for the ascent and descent.
  const float* a = atlas.coords['A' - kFirstGlyphCode];
  const float cellHeight = (a[3] - a[1]) * atlas.height;
  EXPECT_GE(cellHeight, 16.0f);
  EXPECT_LE(cellHeight, 22.0f);
  // White glyphs: every covered texel is white with its coverage as alpha (A4R4G4B4).
  for (std::uint16_t texel : atlas.texels) {
    if (texel != 0) {
      ASSERT_EQ(texel & 0x0FFF, 0x0FFF);
    }
  }
}

TEST(GlyphAtlas, AnUnknownFaceFallsBackToTheSystemsDefault) {
  // fontconfig substitutes a face it does not know, so the overlay still has glyphs.
  GlyphAtlas atlas;
  std::string error;
  ASSERT_TRUE(BuildGlyphAtlas("No Such Face At All", 12, false, &atlas, &error)) << error;
  EXPECT_GT(CoveredTexels(atlas, 'A'), 5);
}

}  // namespace
