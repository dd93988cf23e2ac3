// The overlay font's device-free rules: glyph texture size, glyph packing, texel conversion and quad layout.
#include "core/text_font_layout.h"

// Computes where glyphs lie in a square texture and which quads draw them, without touching a
// device. The edge is chosen from the font size and cut to the device limit, glyphs are packed row
// by row, and their stored coordinates later give each character's size and advance. The same
// texture size and scale must serve packing and drawing.
unsigned GlyphTextureEdge(unsigned heightPoints) {
  if (heightPoints > 40) return 1024;
  if (heightPoints > 20) return 512;
  return 256;
}

GlyphTextureFit FitGlyphTexture(unsigned edge, unsigned maxTextureWidth) {
  // A limit of 0 leaves the edge alone instead of producing an empty texture. An edge of 512 on a
  // limit of 256 gives 256 and scale 0.5.
  if (edge > maxTextureWidth && maxTextureWidth > 0) {
    return {maxTextureWidth, static_cast<float>(maxTextureWidth) / static_cast<float>(edge)};
  }
  return {edge, 1.0f};
}

GlyphPen PlaceGlyph(GlyphPen& pen, unsigned cx, unsigned cy, unsigned width, unsigned height, float coords[4]) {
  // The gap texel counts as part of the glyph: at width 256 and x 240, a glyph 15 wide still fits
  // and one 16 wide starts a new row.
  if (pen.x + cx + 1 > width) {
    pen.x = 0;
    pen.y = pen.y + cy + 1;
  }
  const GlyphPen at = pen;
  coords[0] = static_cast<float>(at.x) / static_cast<float>(width);
  coords[1] = static_cast<float>(at.y) / static_cast<float>(height);
  coords[2] = static_cast<float>(at.x + cx) / static_cast<float>(width);
  coords[3] = static_cast<float>(at.y + cy) / static_cast<float>(height);
  pen.x = at.x + cx + 1;
  return at;
}

std::uint16_t GlyphTexel(std::uint32_t dibPixel) {
  // Bits 4 to 7 become the alpha: 0x80 gives 0x8FFF, while 0x0F gives alpha 0 and an all-zero
  // texel.
  const std::uint16_t alpha = static_cast<std::uint16_t>((dibPixel >> 4) & 0x0F);
  return alpha > 0 ? static_cast<std::uint16_t>((alpha << 12) | 0x0FFF) : 0;
}

unsigned PlaceCharacter(const GlyphMetrics& metrics, TextCursor& cursor, std::uint32_t color, char character,
                        FontVertex* out) {
  // As signed values, codes 128 to 255 turn negative (0xE9 becomes -23), so the lower bound below
  // rejects them before they can index the table.
  const signed char code = static_cast<signed char>(character);
  if (code == '\n') {
    const float* space = metrics.coords[0];
    // The line step is the space glyph's height in texels, deliberately not divided by the scale.
    cursor.x = cursor.startX;
    cursor.y += (space[3] - space[1]) * static_cast<float>(metrics.textureHeight);
    return 0;
  }
  if (code < static_cast<signed char>(kFirstGlyphCode)) return 0;  // control codes and 128..255
  if (code > static_cast<signed char>(kLastGlyphCode)) return 0;   // 127 (delete) has no glyph: skipped likewise

  const float* glyph = metrics.coords[code - static_cast<int>(kFirstGlyphCode)];
  const float uLeft = glyph[0], vTop = glyph[1], uRight = glyph[2], vBottom = glyph[3];
  // Dividing by the scale undoes a shrunken texture: 8 texels at scale 0.5 cover 16 pixels.
  const float w = (uRight - uLeft) * static_cast<float>(metrics.textureWidth) / metrics.textScale;
  const float h = (vBottom - vTop) * static_cast<float>(metrics.textureHeight) / metrics.textScale;
  unsigned written = 0;
  if (code != ' ') {
    const float left = cursor.x - 0.5f, top = cursor.y - 0.5f;
    const float right = cursor.x + w - 0.5f, bottom = cursor.y + h - 0.5f;
    // Two separate triangles with the same winding, sharing the diagonal from left top to right
    // bottom.
    const FontVertex quad[kFontVerticesPerCharacter] = {
        {left, bottom, 0.9f, 1.0f, color, uLeft, vBottom},  {left, top, 0.9f, 1.0f, color, uLeft, vTop},
        {right, bottom, 0.9f, 1.0f, color, uRight, vBottom}, {right, top, 0.9f, 1.0f, color, uRight, vTop},
        {right, bottom, 0.9f, 1.0f, color, uRight, vBottom}, {left, top, 0.9f, 1.0f, color, uLeft, vTop},
    };
    for (unsigned i = 0; i < kFontVerticesPerCharacter; ++i) out[i] = quad[i];
    written = kFontVerticesPerCharacter;
  }
  cursor.x += w;
  return written;
}
