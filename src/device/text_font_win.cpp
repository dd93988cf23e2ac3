// The overlay font: GDI rasterisation of the glyphs into an A4R4G4B4 texture, the state blocks and the batched draw.
#include "device/text_font.h"

#include <windows.h>
#include <d3d8.h>

#include <cstring>

// Renders a GDI font into a texture once and then draws strings from it in batches of quads.
// CreateGlyphTexture must come first, because it attaches the device and creates the texture that
// CreateDrawResources records in its state blocks. DrawString needs the results of both. The
// vertex buffer lies in the default pool, so ReleaseDrawResources and CreateDrawResources belong
// around a device reset, while the managed texture stays.
TextFont::TextFont(const char* newFaceName, std::uint32_t newHeight, std::uint32_t newFlags)
    : faceName{},
      height(newHeight),
      flags(newFlags),
      device(nullptr),
      glyphTexture(nullptr),
      vertexBuffer(nullptr),
      textureWidth(0),
      textureHeight(0),
      textScale(1.0f),
      glyphCoords{},
      savedStateBlock(0),
      drawStateBlock(0) {
  if (newFaceName != nullptr) std::strncpy(faceName, newFaceName, kFontFaceNameLength - 1);
  faceName[kFontFaceNameLength - 1] = '\0';
}

// The order matters: ReleaseGlyphTexture clears the device pointer that ReleaseDrawResources needs
// to delete the state blocks. The font holds no reference to the device, so the device must still
// exist here unless both releases have already run.
TextFont::~TextFont() {
  ReleaseDrawResources();
  ReleaseGlyphTexture();
}

HRESULT TextFont::CreateGlyphTexture(IDirect3DDevice8* newDevice) {
  device = newDevice;
  textScale = 1.0f;
  if (device == nullptr) return E_FAIL;

  // Starting from zeroed caps means that a query which fills nothing in leaves a maximum width of
  // 0, which FitGlyphTexture takes as no limit.
  D3DCAPS8 caps{};
  device->GetDeviceCaps(&caps);
  const GlyphTextureFit fit = FitGlyphTexture(GlyphTextureEdge(height), caps.MaxTextureWidth);
  textureWidth = fit.edge;
  textureHeight = fit.edge;
  textScale = fit.scale;

  const HRESULT created =
      device->CreateTexture(textureWidth, textureHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &glyphTexture);
  if (FAILED(created)) return created;
  return RasteriseGlyphs();
}

// Draws the glyphs into a 32-bit bitmap of the texture's own size, then converts it pixel by
// pixel, so the coordinates from PlaceGlyph hold for both.
HRESULT TextFont::RasteriseGlyphs() {
  const HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return E_FAIL;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);  // 40
  info.bmiHeader.biWidth = static_cast<LONG>(textureWidth);
  info.bmiHeader.biHeight = -static_cast<LONG>(textureHeight);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bitsMemory = nullptr;
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bitsMemory, nullptr, 0);
  if (bitmap == nullptr || bitsMemory == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(dc);
    return E_FAIL;
  }
  SetMapMode(dc, MM_TEXT);

  // The scale is applied through the resolution: 24 points at 96 dpi and scale 0.5 become 24 * 48
  // / 72 = 16 pixels instead of 32. The negative height passed to CreateFontA asks for character
  // height, not cell height.
  const int dotsPerInch = static_cast<int>(static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) * textScale);
  const int pixelHeight = MulDiv(static_cast<int>(height), dotsPerInch, 72);
  const HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, (flags & kFontFlagBold) ? FW_BOLD : FW_NORMAL,
                                 (flags & kFontFlagItalic) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                                 faceName);
  if (font == nullptr) {
    DeleteObject(bitmap);
    DeleteDC(dc);
    return E_FAIL;
  }

  const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  // White on black makes a pixel's brightness equal to the glyph's coverage, which GlyphTexel
  // turns into alpha.
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, TA_LEFT | TA_TOP);

  GlyphPen pen;
  for (unsigned code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const char text[2] = {static_cast<char>(code), '\0'};
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, 1, &extent);
    const GlyphPen at = PlaceGlyph(pen, static_cast<unsigned>(extent.cx), static_cast<unsigned>(extent.cy),
                                   textureWidth, textureHeight, glyphCoords[code - kFirstGlyphCode]);
    ExtTextOutA(dc, static_cast<int>(at.x), static_cast<int>(at.y), ETO_OPAQUE, nullptr, text, 1, nullptr);
  }
  GdiFlush();  // the DIB's pixels are read directly below

  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(glyphTexture->LockRect(0, &locked, nullptr, 0))) {
    const auto* source = static_cast<const std::uint32_t*>(bitsMemory);
    auto* rows = static_cast<BYTE*>(locked.pBits);
    for (std::uint32_t y = 0; y < textureHeight; ++y) {
      auto* texels = reinterpret_cast<std::uint16_t*>(rows + static_cast<std::size_t>(y) * locked.Pitch);
      // Rows of a 32-bit DIB have no padding, so the source advances by textureWidth pixels, while
      // texture rows must advance by the pitch the lock returned.
      const std::uint32_t* pixels = source + static_cast<std::size_t>(y) * textureWidth;
      for (std::uint32_t x = 0; x < textureWidth; ++x) texels[x] = GlyphTexel(pixels[x]);
    }
    glyphTexture->UnlockRect(0);
  }

  // GDI objects must be selected out of the context before they can be deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteObject(font);
  return S_OK;
}

// Runs between BeginStateBlock and EndStateBlock, so these calls are recorded and not applied. The
// list also decides what DrawString can restore: a state changed there but absent here would stay
// changed for the caller.
void TextFont::RecordDrawStates() {
  device->SetTexture(0, glyphTexture);
  // The alpha reference of 8 drops fully transparent texels. The smallest non-zero 4-bit alpha
  // expands to 17 and passes with an opaque colour.
  static const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } kRenderStates[] = {
      {D3DRS_ZENABLE, 0},  // replaced below when the depth-test flag is set
      {D3DRS_ALPHABLENDENABLE, TRUE},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_ALPHATESTENABLE, TRUE},
      {D3DRS_ALPHAREF, 8},
      {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_STENCILENABLE, FALSE},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_EDGEANTIALIAS, FALSE},
      {D3DRS_CLIPPLANEENABLE, 0},
      {D3DRS_VERTEXBLEND, 0},
      {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
      {D3DRS_FOGENABLE, FALSE},
  };
  for (const auto& entry : kRenderStates) {
    // The table is shared by all fonts, so the depth setting is taken from this font's flags.
    const DWORD value = entry.state == D3DRS_ZENABLE ? ((flags & kFontFlagDepthTest) ? 1 : 0) : entry.value;
    device->SetRenderState(entry.state, value);
  }
  // The glyph texels are white, so modulating gives the vertex colour, with coverage multiplied by
  // the colour's own alpha.
  static const struct {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  } kStageStates[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
      {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
      {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
      {0, D3DTSS_MINFILTER, D3DTEXF_POINT},
      {0, D3DTSS_MAGFILTER, D3DTEXF_POINT},
      {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
      {0, D3DTSS_TEXCOORDINDEX, 0},
      {0, D3DTSS_TEXTURETRANSFORMFLAGS, 0},
      {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
      {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
  };
  for (const auto& entry : kStageStates) device->SetTextureStageState(entry.stage, entry.state, entry.value);
}

HRESULT TextFont::CreateDrawResources() {
  if (device == nullptr) return E_FAIL;
  const HRESULT created = device->CreateVertexBuffer(kFontBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                     D3DPOOL_DEFAULT, &vertexBuffer);
  if (FAILED(created)) return created;

  // The same block twice: the first is later captured with the caller's values, the second keeps the font's.
  std::uint32_t* const blocks[2] = {&savedStateBlock, &drawStateBlock};
  for (std::uint32_t* block : blocks) {
    device->BeginStateBlock();
    RecordDrawStates();
    DWORD handle = 0;
    // Zero marks a block that could not be recorded, and ReleaseDrawResources skips it.
    if (FAILED(device->EndStateBlock(&handle))) handle = 0;
    *block = handle;
  }
  return S_OK;
}

HRESULT TextFont::DrawString(float x, float y, std::uint32_t colour, const char* text, std::uint32_t drawFlags) {
  if (device == nullptr) return E_FAIL;
  if (vertexBuffer == nullptr || text == nullptr) return E_FAIL;

  // The capture must precede the apply, or the font's own states would be saved as the caller's.
  device->CaptureStateBlock(savedStateBlock);
  device->ApplyStateBlock(drawStateBlock);
  device->SetVertexShader(kFontVertexFormat);
  device->SetPixelShader(0);
  device->SetStreamSource(0, vertexBuffer, sizeof(FontVertex));
  // This has to follow the apply, which sets point filtering. Both filters are part of the
  // recorded block, so the final restore covers them.
  if (drawFlags & kDrawFlagFiltered) {
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }

  const GlyphMetrics metrics{glyphCoords, textureWidth, textureHeight, textScale};
  TextCursor cursor{x, x, y};
  BYTE* memory = nullptr;
  FontVertex* vertices = nullptr;
  // Discarding hands out fresh memory, so filling a new batch need not wait for the previous one
  // to finish drawing.
  if (SUCCEEDED(vertexBuffer->Lock(0, 0, &memory, D3DLOCK_DISCARD))) vertices = reinterpret_cast<FontVertex*>(memory);
  UINT triangles = 0;
  for (const char* character = text; *character != '\0' && vertices != nullptr; ++character) {
    // Each visible character adds two triangles, so the next six vertices start at 3 * triangles.
    // A result of 0 means nothing was written, though the cursor may have moved.
    if (PlaceCharacter(metrics, cursor, colour, *character, vertices + 3 * triangles) == 0) continue;
    triangles += 2;
    // After 49 characters the product is 294 and the loop goes on; the 50th makes it 300, which
    // exactly fills the buffer.
    if (3 * triangles > kFontBatchFlushVertices) {
      vertexBuffer->Unlock();
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
      // If the lock below fails, the null pointer ends the loop and also skips the final unlock.
      vertices = nullptr;
      if (SUCCEEDED(vertexBuffer->Lock(0, 0, &memory, D3DLOCK_DISCARD))) {
        vertices = reinterpret_cast<FontVertex*>(memory);
      }
      triangles = 0;
    }
  }
  // The buffer is still locked here even when the last batch is empty, for instance after exactly
  // 50 visible characters, so the unlock does not depend on the triangle count.
  if (vertices != nullptr) {
    vertexBuffer->Unlock();
    if (triangles > 0) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
  }

  device->ApplyStateBlock(savedStateBlock);
  return S_OK;
}

HRESULT TextFont::ReleaseDrawResources() {
  if (vertexBuffer != nullptr) {
    vertexBuffer->Release();
    vertexBuffer = nullptr;
  }
  if (device != nullptr) {
    if (savedStateBlock != 0) device->DeleteStateBlock(savedStateBlock);
    if (drawStateBlock != 0) device->DeleteStateBlock(drawStateBlock);
  }
  savedStateBlock = 0;
  drawStateBlock = 0;
  return S_OK;
}

// Clearing the device makes CreateDrawResources and DrawString return E_FAIL until
// CreateGlyphTexture attaches one again.
HRESULT TextFont::ReleaseGlyphTexture() {
  if (glyphTexture != nullptr) {
    glyphTexture->Release();
    glyphTexture = nullptr;
  }
  device = nullptr;
  return S_OK;
}
