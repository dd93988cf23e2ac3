// The overlay font's device-free rules: texture size and scale, glyph packing, texels and the quads of a string.
#include "core/text_font_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the font's layout arithmetic with plain numbers and no graphics device. The parts build
// on each other: the font height picks a texture edge, the edge is fitted to a limit with a scale,
// glyphs are packed into rows, and the resulting coordinates give both the size and the texture
// area of each quad. The pen and the text cursor are state that moves with every placed glyph, so
// the order of calls decides the expected positions.
TEST(GlyphTexture, EdgeFollowsTheFontHeight) {
  const struct {
    unsigned points;
    unsigned edge;
  } cases[] = {{1, 256}, {12, 256}, {20, 256}, {21, 512}, {40, 512}, {41, 1024}, {200, 1024}};
  for (const auto& c : cases) EXPECT_EQ(GlyphTextureEdge(c.points), c.edge) << c.points << " points";
}

TEST(GlyphTexture, ShrinksToTheDeviceLimitWithAScale) {
  // 30 points ask for an edge of 512; the limit of 256 halves it, and the scale 256 / 512 records
  // by how much glyphs must be enlarged again when drawn.
  const GlyphTextureFit shrunk = FitGlyphTexture(GlyphTextureEdge(30), 256);
  EXPECT_EQ(shrunk.edge, 256u);
  EXPECT_FLOAT_EQ(shrunk.scale, 0.5f);
  const GlyphTextureFit kept = FitGlyphTexture(512, 4096);
  EXPECT_EQ(kept.edge, 512u);
  EXPECT_FLOAT_EQ(kept.scale, 1.0f);
  const GlyphTextureFit exact = FitGlyphTexture(256, 256);
  EXPECT_EQ(exact.edge, 256u);
  EXPECT_FLOAT_EQ(exact.scale, 1.0f);
}

TEST(GlyphPacking, RowsWrapWithAOneTexelGap) {
  GlyphPen pen;
  float coords[4];
  // PlaceGlyph returns where this glyph goes and moves pen past it. coords receives left, top,
  // right and bottom as fractions of the texture, x over 32 and y over 64.
  GlyphPen at = PlaceGlyph(pen, 10, 16, 32, 64, coords);
  EXPECT_EQ(at.x, 0u);
  EXPECT_EQ(at.y, 0u);
  EXPECT_FLOAT_EQ(coords[0], 0.0f);
  EXPECT_FLOAT_EQ(coords[2], 10.0f / 32.0f);
  EXPECT_FLOAT_EQ(coords[3], 16.0f / 64.0f);
  at = PlaceGlyph(pen, 10, 16, 32, 64, coords);  // 11 + 10 + 1 = 22 <= 32: same row
  EXPECT_EQ(at.x, 11u);
  EXPECT_EQ(at.y, 0u);
  at = PlaceGlyph(pen, 10, 16, 32, 64, coords);  // 22 + 10 + 1 = 33 > 32: next row, 17 texels down
  EXPECT_EQ(at.x, 0u);
  EXPECT_EQ(at.y, 17u);
  EXPECT_FLOAT_EQ(coords[1], 17.0f / 64.0f);
  EXPECT_FLOAT_EQ(coords[3], 33.0f / 64.0f);
  // The pen already stands behind the third glyph: 0 + 10 + 1.
  EXPECT_EQ(pen.x, 11u);
}

TEST(GlyphTexels, AlphaIsTheUpperNibbleOfBlueOverWhite) {
  const struct {
    // Blue is the low byte. 0x80 has the upper nibble 8, giving alpha 8 over white, 0x8FFF. An
    // upper nibble of 0 gives 0x0000 and not 0x0FFF, and red and green have no effect.
    std::uint32_t pixel;
    std::uint16_t texel;
  } cases[] = {{0x00000000, 0x0000}, {0x0000000F, 0x0000}, {0x00FFFFFF, 0xFFFF},
               {0x00808080, 0x8FFF}, {0x00101010, 0x1FFF}, {0x00FFFF00, 0x0000}};
  for (const auto& c : cases) EXPECT_EQ(GlyphTexel(c.pixel), c.texel) << std::hex << c.pixel;
}

// A glyph table where every glyph is 8 x 16 texels of a 256 texture, the space 4 x 16.
class PlaceCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Slots are indexed by character code minus 32, so slot 0 is the space and 'A' (65) is slot
    // 33. The glyphs may share one area because only its size and coordinates matter here.
    for (unsigned i = 0; i < kGlyphSlots - 1; ++i) {
      const float width = (i == 0) ? 4.0f : 8.0f;
      coords[i][0] = 16.0f / 256.0f;
      coords[i][1] = 32.0f / 256.0f;
      coords[i][2] = (16.0f + width) / 256.0f;
      coords[i][3] = 48.0f / 256.0f;
    }
  }

  // Lays text out from (x, y); returns every vertex written.
  std::vector<FontVertex> Lay(const char* text, float scale = 1.0f, unsigned edge = 256) {
    const GlyphMetrics metrics{coords, edge, edge, scale};
    std::vector<FontVertex> vertices;
    for (const char* c = text; *c != '\0'; ++c) {
      FontVertex quad[kFontVerticesPerCharacter];
      // The cursor is the fixture's member and moves with each call, so characters follow one
      // another and a test can read the end position afterwards.
      const unsigned written = PlaceCharacter(metrics, cursor, 0xFFFFFF00u, *c, quad);
      // Only the vertices reported as written are copied; a space or skipped code reports 0 and
      // adds nothing.
      vertices.insert(vertices.end(), quad, quad + written);
    }
    return vertices;
  }

  float coords[kGlyphSlots][4] = {};
  // Both x values start at 10 and y at 20. GoogleTest builds a new fixture for each test, so no
  // cursor movement carries over.
  TextCursor cursor{10.0f, 10.0f, 20.0f};
};

TEST_F(PlaceCharacterTest, OneGlyphIsTwoTrianglesShiftedByHalfAPixel) {
  const std::vector<FontVertex> v = Lay("A");
  ASSERT_EQ(v.size(), 6u);
  // The cursor at (10, 20) less half a pixel gives 9.5 and 19.5; adding the 8 x 16 glyph gives
  // 17.5 and 35.5.
  const float left = 9.5f, top = 19.5f, right = 17.5f, bottom = 35.5f;
  const float expected[6][4] = {{left, bottom, coords[33][0], coords[33][3]}, {left, top, coords[33][0], coords[33][1]},
                                {right, bottom, coords[33][2], coords[33][3]}, {right, top, coords[33][2], coords[33][1]},
                                {right, bottom, coords[33][2], coords[33][3]}, {left, top, coords[33][0], coords[33][1]}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << "vertex " << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << "vertex " << i;
    EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << "vertex " << i;
    EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << "vertex " << i;
    EXPECT_FLOAT_EQ(v[i].z, 0.9f);
    EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].color, 0xFFFFFF00u);
  }
  // The advance is the plain glyph width, 10 + 8: the half-pixel shift goes into the vertices and
  // not into the cursor.
  EXPECT_FLOAT_EQ(cursor.x, 18.0f);
}

TEST_F(PlaceCharacterTest, SpacesAdvanceWithoutVerticesAndSkippedCodesDoNothing) {
  // Where char is signed, the codes from 0x80 up are negative, so they must be filtered out before
  // they can index the table.
  const char text[] = {' ', 1, 9, 31, 127, static_cast<char>(0x80), static_cast<char>(0xE9), static_cast<char>(0xFF),
                       'B', 0};
  const std::vector<FontVertex> v = Lay(text);
  ASSERT_EQ(v.size(), 6u);  // only B
  EXPECT_FLOAT_EQ(v[1].x, 10.0f + 4.0f - 0.5f);
  EXPECT_FLOAT_EQ(cursor.x, 22.0f);
  EXPECT_FLOAT_EQ(cursor.y, 20.0f);
}

TEST_F(PlaceCharacterTest, NewlineReturnsToTheStartOneSpaceHeightLower) {
  const std::vector<FontVertex> v = Lay("A\nB");
  ASSERT_EQ(v.size(), 12u);
  // Each glyph writes six vertices with the top-left second, so B's is at 6 + 1.
  EXPECT_FLOAT_EQ(v[7].x, 9.5f);          // B's top-left at the start x
  EXPECT_FLOAT_EQ(v[7].y, 20.0f + 16.0f - 0.5f);
}

TEST_F(PlaceCharacterTest, AShrunkTextureDrawsQuadsAtTwiceTheTexelSize) {
  const std::vector<FontVertex> v = Lay("A\nA", 0.5f);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[3].x - v[1].x, 16.0f);  // 8 texels / 0.5
  EXPECT_FLOAT_EQ(v[0].y - v[1].y, 32.0f);  // 16 texels / 0.5
  // The line step is the space's texel height, not divided by the scale.
  EXPECT_FLOAT_EQ(v[7].y - v[1].y, 16.0f);
}

}  // namespace
