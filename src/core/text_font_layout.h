// The overlay font's device-free rules: glyph texture size, glyph packing, texel conversion and quad layout.
#pragma once

#include <cstdint>

constexpr unsigned kFirstGlyphCode = 32;  // space
constexpr unsigned kLastGlyphCode = 126;  // tilde
constexpr unsigned kGlyphSlots = 96;      // codes 32..127; the slot of 127 is never filled
constexpr unsigned kFontFaceNameLength = 80;

constexpr std::uint32_t kFontFlagBold = 1;
constexpr std::uint32_t kFontFlagItalic = 2;
constexpr std::uint32_t kFontFlagDepthTest = 4;
constexpr std::uint32_t kDrawFlagFiltered = 4;  // linear filtering of the glyph texture while drawing

// Screen-space vertex: position in pixels, z 0.9, rhw 1.0, colour, glyph texture coordinates. FVF 0x144.
struct FontVertex {
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(FontVertex) == 28, "the font's vertex stride is 28 bytes");

constexpr std::uint32_t kFontVertexFormat = 0x144;  // XYZRHW | DIFFUSE | TEX1
constexpr unsigned kFontVerticesPerCharacter = 6;
constexpr unsigned kFontBatchCharacters = 50;
constexpr unsigned kFontBufferVertices = kFontBatchCharacters * kFontVerticesPerCharacter;  // 300
constexpr unsigned kFontBufferBytes = kFontBufferVertices * sizeof(FontVertex);            // 8400
// A batch is drawn once 3 x its triangle count exceeds this (that is after 50 characters).
constexpr unsigned kFontBatchFlushVertices = 294;

// Edge in texels of the square glyph texture for a font of heightPoints points: 256, 512 or 1024.
unsigned GlyphTextureEdge(unsigned heightPoints);

// The edge and scale that fit a texture of `edge` texels on a device whose widest texture is maxTextureWidth.
struct GlyphTextureFit {
  unsigned edge;
  float scale;  // 1.0, or maxTextureWidth / edge when the texture had to shrink
};
GlyphTextureFit FitGlyphTexture(unsigned edge, unsigned maxTextureWidth);

// Lays glyphs out in rows, left to right, top to bottom, with one texel of gap between glyphs and rows.
struct GlyphPen {
  unsigned x = 0;
  unsigned y = 0;
};
// Moves the pen to where a glyph of cx x cy texels goes (starting a new row when it would not fit), writes its
// coordinates (left u, top v, right u, bottom v) and returns the top-left texel at which to draw it.
GlyphPen PlaceGlyph(GlyphPen& pen, unsigned cx, unsigned cy, unsigned width, unsigned height, float coords[4]);

// A4R4G4B4 texel of a white-on-black DIB pixel: the upper four bits of its blue byte as alpha over white.
std::uint16_t GlyphTexel(std::uint32_t dibPixel);

// Where the next character of a string goes, in pixels.
struct TextCursor {
  float startX;
  float x;
  float y;
};

// The glyph table and texture geometry DrawString works from.
struct GlyphMetrics {
  const float (*coords)[4];  // kGlyphSlots entries
  unsigned textureWidth;
  unsigned textureHeight;
  float textScale;
};

// Handles one character: a newline returns the cursor to the start x one space-glyph height lower; other codes
// below 32, 127 and codes 128..255 are skipped; a space only advances. A printable glyph writes its six vertices into
// out (with the half-pixel shift that puts texel centres on pixel centres). Returns the vertices written, 0 or 6.
unsigned PlaceCharacter(const GlyphMetrics& metrics, TextCursor& cursor, std::uint32_t color, char character,
                        FontVertex* out);
