// The overlay font on the recording device: glyph texture sizes, batches, spaces, skipped codes, newlines, states.
#include "device/text_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/recording_device.h"

namespace {

class TextFontTest : public ::testing::Test {
 protected:
  void SetUp() override { device.caps.MaxTextureWidth = 4096; }

  // A ready font: glyphs rasterised by GDI ("Arial", bold), buffer and state blocks made; the log cleared.
  void MakeReady(TextFont& font) {
    ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK);
    ASSERT_EQ(font.CreateDrawResources(), S_OK);
    device.ClearLog();
  }

  // The vertices of the latest batch, as the font wrote them into its buffer.
  std::vector<FontVertex> BufferVertices(const TextFont& font, unsigned count) {
    auto* buffer = static_cast<fake::FakeVertexBuffer*>(font.vertexBuffer);
    std::vector<FontVertex> vertices(count);
    std::memcpy(vertices.data(), buffer->bytes.data(), count * sizeof(FontVertex));
    return vertices;
  }

  float GlyphWidth(const TextFont& font, char c) {
    const float* g = font.glyphCoords[c - 32];
    return (g[2] - g[0]) * static_cast<float>(font.textureWidth) / font.textScale;
  }

  void TearDown() override {
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    EXPECT_TRUE(device.Misuses().empty());
  }

  fake::RecordingDevice device;
};

TEST_F(TextFontTest, GlyphTextureSizeFollowsTheHeightAndTheDeviceLimit) {
  const struct {
    unsigned points;
    DWORD maxTextureWidth;
    UINT edge;
    float scale;
  } cases[] = {{12, 4096, 256, 1.0f}, {21, 4096, 512, 1.0f}, {41, 4096, 1024, 1.0f}, {30, 256, 256, 0.5f}};
  for (const auto& c : cases) {
    device.caps.MaxTextureWidth = c.maxTextureWidth;
    device.ClearLog();
    TextFont font("Arial", c.points, kFontFlagBold);
    ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK) << c.points << " points";
    const fake::RecordedCall* create = device.Find("CreateTexture");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->Arg(0), c.edge) << c.points << " points";
    EXPECT_EQ(create->Arg(1), c.edge) << c.points << " points";
    EXPECT_EQ(create->Arg(2), 1u);
    EXPECT_EQ(create->Arg(3), 0u);
    EXPECT_EQ(create->Arg(4), static_cast<std::uintptr_t>(D3DFMT_A4R4G4B4));
    EXPECT_EQ(create->Arg(5), static_cast<std::uintptr_t>(D3DPOOL_MANAGED));
    EXPECT_EQ(font.textureWidth, c.edge);
    EXPECT_FLOAT_EQ(font.textScale, c.scale) << c.points << " points";
  }
}

TEST_F(TextFontTest, GlyphsAreRasterisedAsWhiteWithAFourBitAlpha) {
  TextFont font("Arial", 12, kFontFlagBold);
  ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK);
  auto* texture = static_cast<fake::FakeTexture*>(font.glyphTexture);
  const fake::FakeSurface& level = *texture->levels[0];
  unsigned opaque = 0;
  for (UINT y = 0; y < 256; ++y) {
    const auto* row = reinterpret_cast<const std::uint16_t*>(level.bytes.data() + y * level.pitch);
    for (UINT x = 0; x < 256; ++x) {
      const std::uint16_t texel = row[x];
      ASSERT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << x << "," << y << ": " << std::hex << texel;
      if (texel != 0) ++opaque;
    }
  }
  // A 16-pixel bold face (12 points at 96 dpi) covers a few thousand texels; an empty face would cover none.
  EXPECT_GT(opaque, 1000u);
  for (unsigned code = 33; code <= 126; ++code) {
    const float* g = font.glyphCoords[code - 32];
    EXPECT_GT(g[2], g[0]) << "code " << code;
    EXPECT_GT(g[3], g[1]) << "code " << code;
    EXPECT_LE(g[3], 1.0f) << "code " << code;
  }
  const float* slot127 = font.glyphCoords[95];
  EXPECT_EQ(slot127[2] - slot127[0], 0.0f);
}

TEST_F(TextFontTest, FiftyOneCharactersAreDrawnInTwoBatches) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  const std::string text(51, 'W');
  ASSERT_EQ(font.DrawString(2, 0, 0xFFFFFF00, text.c_str(), 0), S_OK);
  const std::vector<const fake::RecordedCall*> draws = device.CallsNamed("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u) << device.Log();
  EXPECT_EQ(draws[0]->Arg(0), static_cast<std::uintptr_t>(D3DPT_TRIANGLELIST));
  EXPECT_EQ(draws[0]->Arg(2), 100u);
  EXPECT_EQ(draws[1]->Arg(2), 2u);
  const std::vector<const fake::RecordedCall*> locks = device.CallsNamed("VertexBuffer.Lock");
  ASSERT_EQ(locks.size(), 2u);
  for (const fake::RecordedCall* lock : locks) EXPECT_EQ(lock->Arg(2), static_cast<std::uintptr_t>(D3DLOCK_DISCARD));  // offset, size, flags
  EXPECT_EQ(device.CurrentVertexShader(), 0x144u);
}

TEST_F(TextFontTest, SpacesAndSkippedCodesMakeNoVertices) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  const char text[] = {'A', ' ', 'B', 1, 9, 127, static_cast<char>(0x80), static_cast<char>(0xFF), 'C', 0};
  ASSERT_EQ(font.DrawString(10, 30, 0xFF00FF00, text, 0), S_OK);
  const std::vector<const fake::RecordedCall*> draws = device.CallsNamed("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->Arg(2), 6u);  // A, B and C: two triangles each
  const std::vector<FontVertex> v = BufferVertices(font, 18);
  EXPECT_FLOAT_EQ(v[1].x, 9.5f);  // A's top-left, shifted by half a pixel
  EXPECT_FLOAT_EQ(v[1].y, 29.5f);
  const float bLeft = 10.0f + GlyphWidth(font, 'A') + GlyphWidth(font, ' ');
  EXPECT_FLOAT_EQ(v[7].x, bLeft - 0.5f);
  EXPECT_FLOAT_EQ(v[13].x, bLeft + GlyphWidth(font, 'B') - 0.5f);  // the skipped codes did not move x
  for (const FontVertex& vertex : v) EXPECT_EQ(vertex.color, 0xFF00FF00u);
}

TEST_F(TextFontTest, NewlineStartsTheNextLineAtTheStartX) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  ASSERT_EQ(font.DrawString(2, 20, 0xFFFFFF00, "A\nB", 0), S_OK);
  const std::vector<FontVertex> v = BufferVertices(font, 12);
  const float lineStep = (font.glyphCoords[0][3] - font.glyphCoords[0][1]) * static_cast<float>(font.textureHeight);
  EXPECT_GT(lineStep, 10.0f);
  EXPECT_FLOAT_EQ(v[7].x, 1.5f);
  EXPECT_FLOAT_EQ(v[7].y, 20.0f + lineStep - 0.5f);
}

TEST_F(TextFontTest, TheCallersStatesAreRestored) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  fake::RecordingDevice other;  // a texture of another device stands for the caller's binding
  IDirect3DTexture8* callerTexture = nullptr;
  ASSERT_EQ(other.CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &callerTexture), S_OK);
  device.SetTexture(0, callerTexture);
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device.SetRenderState(D3DRS_ZENABLE, TRUE);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  for (const char* text : {"Statistics 60.00 fps", ""}) {
    ASSERT_EQ(font.DrawString(2, 0, 0xFFFFFF00, text, kDrawFlagFiltered), S_OK) << '"' << text << '"';
    EXPECT_EQ(device.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE)) << '"' << text << '"';
    EXPECT_EQ(device.RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(device.RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(device.StageState(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(device.BoundTexture(0), callerTexture);
  }
  EXPECT_EQ(device.CountOf("DrawPrimitive"), 1);  // the empty string drew nothing
  device.SetTexture(0, nullptr);
  callerTexture->Release();
}

TEST_F(TextFontTest, WhileDrawingTheFontsStatesAreApplied) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  ASSERT_EQ(font.DrawString(2, 0, 0xFFFFFF00, "x", 0), S_OK);
  // The draw block: applied before drawing, so a capture of it (the second recorded) holds the font's states.
  const fake::RecordedCall* applied = device.Find("ApplyStateBlock");
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->Arg(0), font.drawStateBlock);
  const fake::RecordedCall* captured = device.Find("CaptureStateBlock");
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(captured->Arg(0), font.savedStateBlock);
  const fake::RecordedCall* restored = device.Find("ApplyStateBlock", 1);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->Arg(0), font.savedStateBlock);
}

TEST_F(TextFontTest, DrawingWithoutADeviceFails) {
  TextFont font("Arial", 12, kFontFlagBold);
  EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "text", 0), E_FAIL);
  EXPECT_TRUE(device.Calls().empty());
}

TEST_F(TextFontTest, ReleaseDeletesTheStateBlocksAndDetaches) {
  {
    TextFont font("Arial", 12, kFontFlagBold);
    MakeReady(font);
    EXPECT_NE(font.savedStateBlock, 0u);
    EXPECT_NE(font.drawStateBlock, 0u);
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);
    EXPECT_EQ(device.CountOf("DeleteStateBlock"), 2);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(font.savedStateBlock, 0u);
    EXPECT_EQ(font.ReleaseGlyphTexture(), S_OK);
    EXPECT_EQ(font.device, nullptr);
    EXPECT_EQ(font.glyphTexture, nullptr);
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);  // twice: nothing more
    EXPECT_EQ(device.CountOf("DeleteStateBlock"), 2);
  }
  {
    TextFont font("Arial", 12, kFontFlagBold);  // the destructor releases a ready font
    MakeReady(font);
  }
}

TEST_F(TextFontTest, AFailedBufferRecordsNoStateBlocks) {
  TextFont font("Arial", 12, kFontFlagBold);
  ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK);
  device.FailNext("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(font.CreateDrawResources(), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device.CountOf("BeginStateBlock"), 0);
  EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "text", 0), E_FAIL);  // nothing to draw with, nothing touched
  EXPECT_EQ(device.CountOf("CaptureStateBlock"), 0);
}

}  // namespace
