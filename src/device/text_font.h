// The overlay font: a GDI font's 95 printable glyphs in one alpha texture, drawn as batched screen-space quads.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "core/text_font_layout.h"

struct IDirect3DDevice8;
struct IDirect3DTexture8;
struct IDirect3DVertexBuffer8;

class TextFont {
 public:
  // Copies at most 79 characters of faceName; height in points; flags: 1 bold, 2 italic, 4 depth test.
  TextFont(const char* faceName, std::uint32_t height, std::uint32_t flags);
  ~TextFont();  // ReleaseDrawResources, then ReleaseGlyphTexture

  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  // Attaches the device and rasterises the glyphs into glyphTexture (managed pool: survives resets).
  HRESULT CreateGlyphTexture(IDirect3DDevice8* newDevice);
  // The 300-vertex dynamic buffer (default pool) and the two recorded state blocks.
  HRESULT CreateDrawResources();
  // Draws text with its first character's top-left at (x, y) pixels; drawFlags 4 filters the glyphs linearly.
  // The caller's render states are put back afterwards.
  HRESULT DrawString(float x, float y, std::uint32_t colour, const char* text, std::uint32_t drawFlags);
  HRESULT ReleaseDrawResources();  // always S_OK
  HRESULT ReleaseGlyphTexture();   // always S_OK; detaches the device

  char faceName[kFontFaceNameLength];
  std::uint32_t height;
  std::uint32_t flags;
  IDirect3DDevice8* device;  // not owned
  IDirect3DTexture8* glyphTexture;
  IDirect3DVertexBuffer8* vertexBuffer;
  std::uint32_t textureWidth;
  std::uint32_t textureHeight;
  float textScale;
  float glyphCoords[kGlyphSlots][4];  // left u, top v, right u, bottom v per code 32..127
  std::uint32_t savedStateBlock;      // captures the caller's states before drawing
  std::uint32_t drawStateBlock;       // the font's drawing states

 private:
  void RecordDrawStates();
  HRESULT RasteriseGlyphs();
};
