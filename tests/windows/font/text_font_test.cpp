// The overlay font on the recording device, plain and pure: glyph texture sizes, the font GDI is asked for,
// batches, spaces, skipped codes, newlines, and the drawing states.
#include "device/text_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/import_patch.h"
#include "support/recording_device.h"

namespace {

// Every test runs on a plain and on a pure fake, and ends with no broken rule and no refused call.
class TextFontTest : public ::testing::TestWithParam<fake::DeviceMode> {
 protected:
  // A limit of 4096 leaves the glyph size to choose the texture edge. Tests about the device limit
  // lower it before they make their font.
  void SetUp() override { device.caps.MaxTextureWidth = 4096; }

  // A ready font: glyphs rasterised by GDI ("Arial", bold), buffer and state blocks made; the frame's scene open
  // (the font draws inside it); the log cleared.
  void MakeReady(TextFont& font) {
    // The glyph texture comes first: it hands the font its device, and the state blocks recorded
    // by CreateDrawResources name that texture.
    ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK);
    ASSERT_EQ(font.CreateDrawResources(), S_OK);
    // A test may ready two fonts in one scene, as the release test does, and Direct3D does not
    // allow a second BeginScene before EndScene.
    if (!device.InScene()) ASSERT_EQ(device.BeginScene(), S_OK);
    // Cleared last, so that counts and Find in a test start at the first call after the set-up.
    device.ClearLog();
  }

  // The vertices of the latest batch, as the font wrote them into its buffer.
  std::vector<FontVertex> BufferVertices(const TextFont& font, unsigned count) {
    // Reads the fake's memory directly instead of locking the buffer, so the call log stays as the
    // font left it. Ask for no more vertices than the latest batch wrote; the buffer holds 300.
    auto* buffer = static_cast<fake::FakeVertexBuffer*>(font.vertexBuffer);
    std::vector<FontVertex> vertices(count);
    std::memcpy(vertices.data(), buffer->bytes.data(), count * sizeof(FontVertex));
    return vertices;
  }

  // The width on screen: the texture-coordinate span times the texture width gives texels, and
  // dividing by textScale undoes the shrinking. A span of 0.0625 on a 256-texel texture is 16
  // texels, which is 16 pixels at scale 1 and 32 at scale 0.5. The table starts at the space, so c
  // must be at least 32.
  float GlyphWidth(const TextFont& font, char c) {
    const float* g = font.glyphCoords[c - 32];
    return (g[2] - g[0]) * static_cast<float>(font.textureWidth) / font.textScale;
  }

  // Runs after the test body, when the fonts local to it have been destroyed, so the live-object
  // count also checks the font's destructor. The scene is closed conditionally because some tests
  // never open one.
  void TearDown() override {
    if (device.InScene()) EXPECT_EQ(device.EndScene(), S_OK);
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    EXPECT_EQ(device.RuleBreaks(), "");
  }

  fake::RecordingDevice device{GetParam().behaviorFlags};
};

TEST_P(TextFontTest, GlyphTextureSizeFollowsTheHeightAndTheDeviceLimit) {
  // The first three heights show the edge doubling from 256 to 1024. In the last, 30 points lies
  // between the 512 and 1024 cases and wants 512, the device allows 256, and the scale becomes 256
  // / 512 = 0.5.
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
    // The arguments are width, height, levels, usage, format and pool. One level means no mipmaps,
    // and the managed pool lets the texture survive a device reset without being filled again.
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

TEST_P(TextFontTest, GlyphsAreRasterisedAsWhiteWithAFourBitAlpha) {
  TextFont font("Arial", 12, kFontFlagBold);
  ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK);
  auto* texture = static_cast<fake::FakeTexture*>(font.glyphTexture);
  const fake::FakeSurface& level = *texture->levels[0];
  unsigned opaque = 0;
  for (UINT y = 0; y < 256; ++y) {
    // Rows are found by the pitch, which counts bytes and may exceed 256 texels of two bytes. The
    // cast then steps through the row in 16-bit texels.
    const auto* row = reinterpret_cast<const std::uint16_t*>(level.bytes.data() + y * level.pitch);
    for (UINT x = 0; x < 256; ++x) {
      const std::uint16_t texel = row[x];
      // In A4R4G4B4 the top four bits are alpha and the low twelve are colour, so 0x8FFF is
      // half-covered white and passes while 0x8000 would be black and fails. A texel with no
      // coverage may be wholly zero. ASSERT stops at the first wrong texel instead of reporting
      // thousands.
      ASSERT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << x << "," << y << ": " << std::hex << texel;
      if (texel != 0) ++opaque;
    }
  }
  // A 16-pixel bold face (12 points at 96 dpi) covers a few thousand texels; an empty face would cover none.
  EXPECT_GT(opaque, 1000u);
  // These are the codes with visible shapes, slots 1 to 94. Each needs a rectangle with positive
  // width and height that ends within the texture; a bottom above 1.0 would mean the glyphs ran
  // out of room.
  for (unsigned code = 33; code <= 126; ++code) {
    const float* g = font.glyphCoords[code - 32];
    EXPECT_GT(g[2], g[0]) << "code " << code;
    EXPECT_GT(g[3], g[1]) << "code " << code;
    EXPECT_LE(g[3], 1.0f) << "code " << code;
  }
  // Code 127 has a slot (127 - 32 = 95) but no glyph. Zero width means that it cannot move the
  // text position.
  const float* slot127 = font.glyphCoords[95];
  EXPECT_EQ(slot127[2] - slot127[0], 0.0f);
}

TEST_P(TextFontTest, FiftyOneCharactersAreDrawnInTwoBatches) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  // A glyph takes six vertices, so the buffer of 300 holds 50. The 51st forces a second batch: 50
  // x 2 = 100 triangles, then 2. A visible letter is used because spaces add no vertices and would
  // not fill the buffer.
  const std::string text(51, 'W');
  ASSERT_EQ(font.DrawString(2, 0, 0xFFFFFF00, text.c_str(), 0), S_OK);
  const std::vector<const fake::RecordedCall*> draws = device.CallsNamed("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u) << device.Log();
  EXPECT_EQ(draws[0]->Arg(0), static_cast<std::uintptr_t>(D3DPT_TRIANGLELIST));
  EXPECT_EQ(draws[0]->Arg(2), 100u);
  EXPECT_EQ(draws[1]->Arg(2), 2u);
  const std::vector<const fake::RecordedCall*> locks = device.CallsNamed("VertexBuffer.Lock");
  ASSERT_EQ(locks.size(), 2u);
  // Both batches reuse the same buffer. Discarding on each lock lets the second be written without
  // waiting for, or overwriting, vertices that the first draw may still be reading.
  for (const fake::RecordedCall* lock : locks) EXPECT_EQ(lock->Arg(2), static_cast<std::uintptr_t>(D3DLOCK_DISCARD));  // offset, size, flags
  // Direct3D 8 takes a vertex format code through SetVertexShader: 0x004 for transformed
  // positions, 0x040 for diffuse colour and 0x100 for one texture coordinate set make 0x144. It is
  // still set after DrawString returns, as the state blocks do not record it.
  EXPECT_EQ(device.CurrentVertexShader(), 0x144u);
}

TEST_P(TextFontTest, SpacesAndSkippedCodesMakeNoVertices) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  // Codes below 32, 127 and codes from 128 up are mixed in between visible letters. 0x80 and 0xFF
  // are negative where char is signed, so they also catch an index taken from the plain char.
  const char text[] = {'A', ' ', 'B', 1, 9, 127, static_cast<char>(0x80), static_cast<char>(0xFF), 'C', 0};
  ASSERT_EQ(font.DrawString(10, 30, 0xFF00FF00, text, 0), S_OK);
  const std::vector<const fake::RecordedCall*> draws = device.CallsNamed("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->Arg(2), 6u);  // A, B and C: two triangles each
  // Three glyphs of six vertices. The second vertex of each six is the top-left corner, which is
  // why the checks look at 1, 7 and 13. The half pixel lines texels up with pixel centres, which
  // Direct3D 8 puts at whole coordinates.
  const std::vector<FontVertex> v = BufferVertices(font, 18);
  EXPECT_FLOAT_EQ(v[1].x, 9.5f);  // A's top-left, shifted by half a pixel
  EXPECT_FLOAT_EQ(v[1].y, 29.5f);
  // The space adds its width to x although it makes no vertices, so B follows A in the buffer but
  // not on the screen.
  const float bLeft = 10.0f + GlyphWidth(font, 'A') + GlyphWidth(font, ' ');
  EXPECT_FLOAT_EQ(v[7].x, bLeft - 0.5f);
  EXPECT_FLOAT_EQ(v[13].x, bLeft + GlyphWidth(font, 'B') - 0.5f);  // the skipped codes did not move x
  for (const FontVertex& vertex : v) EXPECT_EQ(vertex.color, 0xFF00FF00u);
}

TEST_P(TextFontTest, NewlineStartsTheNextLineAtTheStartX) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  ASSERT_EQ(font.DrawString(2, 20, 0xFFFFFF00, "A\nB", 0), S_OK);
  const std::vector<FontVertex> v = BufferVertices(font, 12);
  // The line step is the cell height in texels, taken from the space's slot. It needs no division
  // by textScale because 12 points gives scale 1 here. The newline makes no vertices, so B starts
  // at vertex 6 and its top-left corner is vertex 7.
  const float lineStep = (font.glyphCoords[0][3] - font.glyphCoords[0][1]) * static_cast<float>(font.textureHeight);
  EXPECT_GT(lineStep, 10.0f);
  EXPECT_FLOAT_EQ(v[7].x, 1.5f);
  EXPECT_FLOAT_EQ(v[7].y, 20.0f + lineStep - 0.5f);
}

TEST_P(TextFontTest, TheCallersStatesAreRestored) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  fake::RecordingDevice other;  // a texture of another device stands for the caller's binding
  IDirect3DTexture8* callerTexture = nullptr;
  ASSERT_EQ(other.CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &callerTexture), S_OK);
  device.SetTexture(0, callerTexture);
  // These six values differ from those in the font's draw block (blending on, source alpha,
  // counter-clockwise culling, no depth test, modulate, point filter), so applying that block
  // without restoring would show in the checks below.
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device.SetRenderState(D3DRS_ZENABLE, TRUE);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // The empty string must succeed too and leave the caller's states alone, though there is nothing
  // to draw.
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
  // Unbind first, then give up the reference from CreateTexture. The texture's own device is local
  // to this test, so the fixture's device must not stay bound to it.
  device.SetTexture(0, nullptr);
  callerTexture->Release();
}

TEST_P(TextFontTest, WhileDrawingTheFontsStatesAreApplied) {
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
  // The index counts from zero, so 1 is the second ApplyStateBlock: the one that puts the captured
  // states back.
  const fake::RecordedCall* restored = device.Find("ApplyStateBlock", 1);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->Arg(0), font.savedStateBlock);
}

TEST_P(TextFontTest, DrawingWithoutADeviceFails) {
  TextFont font("Arial", 12, kFontFlagBold);
  // CreateGlyphTexture was never called, so the font has no device. DrawString must report that
  // instead of using a null pointer.
  EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "text", 0), E_FAIL);
  EXPECT_TRUE(device.Calls().empty());
}

TEST_P(TextFontTest, ReleaseDeletesTheStateBlocksAndDetaches) {
  {
    TextFont font("Arial", 12, kFontFlagBold);
    MakeReady(font);
    EXPECT_NE(font.savedStateBlock, 0u);
    EXPECT_NE(font.drawStateBlock, 0u);
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);
    EXPECT_EQ(device.CountOf("DeleteStateBlock"), 2);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(font.savedStateBlock, 0u);
    // The draw resources went first for a reason: state blocks are deleted through the device, and
    // this call clears the font's device pointer.
    EXPECT_EQ(font.ReleaseGlyphTexture(), S_OK);
    EXPECT_EQ(font.device, nullptr);
    EXPECT_EQ(font.glyphTexture, nullptr);
    // With the device already gone, a repeated release must return success without a call. The
    // delete count stays at two, one for each block.
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);  // twice: nothing more
    EXPECT_EQ(device.CountOf("DeleteStateBlock"), 2);
  }
  {
    TextFont font("Arial", 12, kFontFlagBold);  // the destructor releases a ready font
    // Nothing is released by hand here; the fixture's live-object count at the end shows whether
    // the destructor did it.
    MakeReady(font);
  }
}

TEST_P(TextFontTest, AFailedBufferRecordsNoStateBlocks) {
  TextFont font("Arial", 12, kFontFlagBold);
  ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK);
  // The failure is armed after the glyph texture exists, so it hits the first step of
  // CreateDrawResources. The error code must come back unchanged, and no recording may have been
  // started.
  device.FailNext("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(font.CreateDrawResources(), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device.CountOf("BeginStateBlock"), 0);
  // The font has a device and a texture but no vertex buffer. DrawString must refuse before it
  // captures anything, so the caller's states are never replaced.
  EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "text", 0), E_FAIL);  // nothing to draw with, nothing touched
  EXPECT_EQ(device.CountOf("CaptureStateBlock"), 0);
}

// The states the font draws under, as CreateDrawResources records them into both blocks, in this order.
struct ExpectedSet {
  const char* method;
  DWORD first;   // render state, or stage
  DWORD second;  // value, or stage state type
  DWORD third;   // stage state value
};

// Only the depth test varies with the font's flags. The alpha test drops empty texels: a four-bit
// alpha of 0 stays 0 and fails the reference of 8, while 1 expands to 17 and passes under an
// opaque text colour. Filtering is by point here; DrawString switches it afterwards when asked to.
std::vector<ExpectedSet> FontDrawStates(DWORD zEnable) {
  return {
      {"SetRenderState", D3DRS_ZENABLE, zEnable, 0},
      {"SetRenderState", D3DRS_ALPHABLENDENABLE, TRUE, 0},
      {"SetRenderState", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, 0},
      {"SetRenderState", D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, 0},
      {"SetRenderState", D3DRS_ALPHATESTENABLE, TRUE, 0},
      {"SetRenderState", D3DRS_ALPHAREF, 8, 0},
      {"SetRenderState", D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL, 0},
      {"SetRenderState", D3DRS_FILLMODE, D3DFILL_SOLID, 0},
      {"SetRenderState", D3DRS_CULLMODE, D3DCULL_CCW, 0},
      {"SetRenderState", D3DRS_STENCILENABLE, FALSE, 0},
      {"SetRenderState", D3DRS_CLIPPING, TRUE, 0},
      {"SetRenderState", D3DRS_EDGEANTIALIAS, FALSE, 0},
      {"SetRenderState", D3DRS_CLIPPLANEENABLE, 0, 0},
      {"SetRenderState", D3DRS_VERTEXBLEND, 0, 0},
      {"SetRenderState", D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE, 0},
      {"SetRenderState", D3DRS_FOGENABLE, FALSE, 0},
      {"SetTextureStageState", 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {"SetTextureStageState", 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {"SetTextureStageState", 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {"SetTextureStageState", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
      {"SetTextureStageState", 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
      {"SetTextureStageState", 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
      {"SetTextureStageState", 0, D3DTSS_MINFILTER, D3DTEXF_POINT},
      {"SetTextureStageState", 0, D3DTSS_MAGFILTER, D3DTEXF_POINT},
      {"SetTextureStageState", 0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
      {"SetTextureStageState", 0, D3DTSS_TEXCOORDINDEX, 0},
      {"SetTextureStageState", 0, D3DTSS_TEXTURETRANSFORMFLAGS, 0},
      {"SetTextureStageState", 1, D3DTSS_COLOROP, D3DTOP_DISABLE},
      {"SetTextureStageState", 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
  };
}

TEST_P(TextFontTest, BothBlocksRecordTheFontsDrawingStatesInOrder) {
  const struct {
    const char* what;
    std::uint32_t flags;
    DWORD zEnable;
  } cases[] = {{"bold", kFontFlagBold, 0}, {"bold with the depth test", kFontFlagBold | kFontFlagDepthTest, 1}};
  for (const auto& c : cases) {
    TextFont font("Arial", 12, c.flags);
    ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK) << c.what;
    device.ClearLog();
    ASSERT_EQ(font.CreateDrawResources(), S_OK) << c.what;
    const std::vector<fake::RecordedCall>& calls = device.Calls();
    const std::vector<ExpectedSet> states = FontDrawStates(c.zEnable);
    // CreateVertexBuffer, then twice: BeginStateBlock, the texture, the states, EndStateBlock.
    const std::size_t blockLength = 1 + 1 + states.size() + 1;
    // With 29 states a block takes 32 calls, so the whole log is 1 + 2 x 32 = 65 calls, with the
    // blocks starting at 1 and 33. ASSERT is needed because the indexing below relies on this
    // length.
    ASSERT_EQ(calls.size(), 1 + 2 * blockLength) << c.what << "\n" << device.Log();
    const fake::RecordedCall& buffer = calls[0];
    EXPECT_EQ(buffer.method, "CreateVertexBuffer");
    // 28 bytes are four floats of position, a four-byte colour and two texture coordinates.
    EXPECT_EQ(buffer.Arg(0), 8400u) << "300 vertices of 28 bytes";
    EXPECT_EQ(buffer.Arg(1), static_cast<std::uintptr_t>(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(buffer.Arg(2), 0u) << "no vertex format on the buffer";
    EXPECT_EQ(buffer.Arg(3), static_cast<std::uintptr_t>(D3DPOOL_DEFAULT));
    // The two recordings must match. CaptureStateBlock refreshes just the states that a block
    // already contains, so a state recorded in the draw block alone would be changed by drawing
    // and never restored.
    for (std::size_t block = 0; block < 2; ++block) {
      const fake::RecordedCall* recorded = &calls[1 + block * blockLength];
      EXPECT_EQ(recorded[0].method, "BeginStateBlock") << c.what;
      EXPECT_EQ(recorded[1].method, "SetTexture") << c.what;
      EXPECT_EQ(recorded[1].Arg(0), 0u);
      // The blocks hold this particular texture, so a font that gets a new glyph texture also
      // needs new blocks.
      EXPECT_EQ(recorded[1].Arg(1), reinterpret_cast<std::uintptr_t>(font.glyphTexture)) << c.what;
      for (std::size_t i = 0; i < states.size(); ++i) {
        const fake::RecordedCall& call = recorded[2 + i];
        const ExpectedSet& e = states[i];
        EXPECT_EQ(call.method, e.method) << c.what << ", block " << block << ", state " << i;
        EXPECT_EQ(call.Arg(0), e.first) << c.what << ", block " << block << ": " << call.Describe();
        EXPECT_EQ(call.Arg(1), e.second) << c.what << ", block " << block << ": " << call.Describe();
        if (call.method == "SetTextureStageState") EXPECT_EQ(call.Arg(2), e.third) << c.what << ": " << call.Describe();
      }
      EXPECT_EQ(recorded[blockLength - 1].method, "EndStateBlock") << c.what;
      // The token handed out by EndStateBlock is compared with the font's fields: the saved block
      // is recorded first, the draw block second.
      EXPECT_EQ(recorded[blockLength - 1].Arg(0), block == 0 ? font.savedStateBlock : font.drawStateBlock) << c.what;
    }
    EXPECT_NE(font.savedStateBlock, font.drawStateBlock);
  }
}

TEST_P(TextFontTest, DrawingSavesTheCallersStatesThenSetsTheFontsAndTheStream) {
  TextFont font("Arial", 12, kFontFlagBold);
  MakeReady(font);
  for (std::uint32_t drawFlags : {0u, kDrawFlagFiltered}) {
    device.ClearLog();
    ASSERT_EQ(font.DrawString(2, 0, 0xFFFFFF00, "x", drawFlags), S_OK);
    // The capture must come before the apply, or it would save the font's own states as the
    // caller's. The filter calls follow the apply because the draw block sets point filtering and
    // would undo them.
    std::vector<std::string> expected = {"CaptureStateBlock", "ApplyStateBlock", "SetVertexShader", "SetPixelShader",
                                         "SetStreamSource"};
    if (drawFlags & kDrawFlagFiltered) expected.insert(expected.end(), 2, "SetTextureStageState");
    expected.insert(expected.end(), {"VertexBuffer.Lock", "VertexBuffer.Unlock", "DrawPrimitive", "ApplyStateBlock"});
    const std::vector<fake::RecordedCall>& calls = device.Calls();
    ASSERT_EQ(device.Names(), expected) << device.Log();
    EXPECT_EQ(calls[0].Arg(0), font.savedStateBlock);
    EXPECT_EQ(calls[1].Arg(0), font.drawStateBlock);
    EXPECT_EQ(calls[2].Arg(0), 0x144u) << "XYZRHW | DIFFUSE | TEX1";
    // Pixel shader 0 selects the fixed-function stages, without which the recorded texture stage
    // states would have no effect.
    EXPECT_EQ(calls[3].Arg(0), 0u);
    EXPECT_EQ(calls[4].Arg(0), 0u);
    EXPECT_EQ(calls[4].Arg(1), reinterpret_cast<std::uintptr_t>(font.vertexBuffer));
    EXPECT_EQ(calls[4].Arg(2), 28u);
    if (drawFlags & kDrawFlagFiltered) {
      EXPECT_EQ(calls[5].Arg(1), static_cast<std::uintptr_t>(D3DTSS_MINFILTER));
      EXPECT_EQ(calls[5].Arg(2), static_cast<std::uintptr_t>(D3DTEXF_LINEAR));
      EXPECT_EQ(calls[6].Arg(1), static_cast<std::uintptr_t>(D3DTSS_MAGFILTER));
      EXPECT_EQ(calls[6].Arg(2), static_cast<std::uintptr_t>(D3DTEXF_LINEAR));
    }
    // Restoring comes last and also undoes the linear filters, since both filter states are part
    // of the saved block.
    EXPECT_EQ(calls.back().Arg(0), font.savedStateBlock);
  }
}

// What CreateFontA is asked for, and the screen's dots per inch that GDI reports (the stand-in's answer).
struct FontRequest {
  // The fields stand in CreateFontA's parameter order, and the recording function fills them by
  // position. A field moved here must be moved there too.
  int height, width, escapement, orientation, weight;
  DWORD italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
  std::string face;
};
std::vector<FontRequest> fontRequests;
int standInDotsPerInch = 96;
ImportPatch* createFontPatch = nullptr;
ImportPatch* deviceCapsPatch = nullptr;

HFONT WINAPI RecordingCreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  fontRequests.push_back(FontRequest{height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                     charSet, outPrecision, clipPrecision, quality, pitchAndFamily,
                                     face != nullptr ? face : ""});
  // The real function still creates the font, so the rest of CreateGlyphTexture works on a usable
  // handle.
  return createFontPatch->Original<decltype(&CreateFontA)>()(height, width, escapement, orientation, weight, italic,
                                                             underline, strikeOut, charSet, outPrecision,
                                                             clipPrecision, quality, pitchAndFamily, face);
}

int WINAPI ScriptedGetDeviceCaps(HDC dc, int index) {
  if (index == LOGPIXELSY) return standInDotsPerInch;
  return deviceCapsPatch->Original<decltype(&GetDeviceCaps)>()(dc, index);
}

// The pixel height is MulDiv(points, whole part of (dots per inch x textScale), 72), the weight 700 for bold.
TEST_P(TextFontTest, TheFontIsAskedForWithItsPixelHeightWeightAndStyle) {
  ImportPatch createFont("gdi32.dll", "CreateFontA", reinterpret_cast<void*>(&RecordingCreateFontA));
  ImportPatch deviceCaps("gdi32.dll", "GetDeviceCaps", reinterpret_cast<void*>(&ScriptedGetDeviceCaps));
  ASSERT_TRUE(createFont.active());
  ASSERT_TRUE(deviceCaps.active());
  createFontPatch = &createFont;
  deviceCapsPatch = &deviceCaps;
  // The first case is 12 x 96 / 72 = 16. The last has 97 x 0.5 = 48.5, whole part 48, and 41 x 48
  // / 72 = 27.3, rounded to 27. The negative sign makes GDI read the value as character height
  // rather than cell height.
  const struct {
    const char* what;
    unsigned points;
    std::uint32_t flags;
    int dotsPerInch;
    DWORD maxTextureWidth;
    int height;  // as passed: minus the character height in pixels
    int weight;
    DWORD italic;
  } cases[] = {
      {"12-point bold at 96 dpi", 12, kFontFlagBold, 96, 4096, -16, 700, FALSE},
      {"12-point regular at 120 dpi", 12, 0, 120, 4096, -20, 400, FALSE},
      {"12-point italic at 144 dpi", 12, kFontFlagItalic, 144, 4096, -24, 400, TRUE},
      {"30 points on a 256-texel device (scale 0.5)", 30, kFontFlagBold, 96, 256, -20, 700, FALSE},
      // 101 x 0.5 = 50.5, whole part 50: MulDiv(21, 50, 72) = 15 (scaling the 96-dpi height instead gives 14).
      {"21 points at 101 dpi, scale 0.5", 21, 0, 101, 256, -15, 400, FALSE},
      {"41-point bold italic at 97 dpi, scale 0.5", 41, kFontFlagBold | kFontFlagItalic, 97, 512, -27, 700, TRUE},
  };
  for (const auto& c : cases) {
    fontRequests.clear();
    standInDotsPerInch = c.dotsPerInch;
    device.caps.MaxTextureWidth = c.maxTextureWidth;
    TextFont font("Arial", c.points, c.flags);
    ASSERT_EQ(font.CreateGlyphTexture(&device), S_OK) << c.what;
    // One request per texture: the size is worked out beforehand, not found by trying fonts.
    ASSERT_EQ(fontRequests.size(), 1u) << c.what;
    const FontRequest& r = fontRequests[0];
    EXPECT_EQ(r.height, c.height) << c.what;
    EXPECT_EQ(r.weight, c.weight) << c.what;
    EXPECT_EQ(r.italic, c.italic) << c.what;
    EXPECT_EQ(r.width, 0) << c.what;
    EXPECT_EQ(r.escapement, 0) << c.what;
    EXPECT_EQ(r.orientation, 0) << c.what;
    EXPECT_EQ(r.underline, 0u) << c.what;
    EXPECT_EQ(r.strikeOut, 0u) << c.what;
    EXPECT_EQ(r.charSet, static_cast<DWORD>(DEFAULT_CHARSET)) << c.what;
    EXPECT_EQ(r.outPrecision, static_cast<DWORD>(OUT_DEFAULT_PRECIS)) << c.what;
    EXPECT_EQ(r.clipPrecision, static_cast<DWORD>(CLIP_DEFAULT_PRECIS)) << c.what;
    EXPECT_EQ(r.quality, static_cast<DWORD>(ANTIALIASED_QUALITY)) << c.what;
    EXPECT_EQ(r.pitchAndFamily, static_cast<DWORD>(VARIABLE_PITCH)) << c.what;
    EXPECT_EQ(r.face, "Arial") << c.what;
  }
  // The patches are local and end with this test, so the globals must not keep pointing to them.
  createFontPatch = nullptr;
  deviceCapsPatch = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Devices, TextFontTest, ::testing::ValuesIn(fake::kDeviceModes), fake::DeviceModeName());

}  // namespace
