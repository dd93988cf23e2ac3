// The shared recording fake device: its scripting, log, state, buffers and reference counts behave as documented.
#include <gtest/gtest.h>

#include <cstring>

#include "support/recording_device.h"

namespace {

TEST(RecordingDevice, ScriptedFailuresHitExactlyTheChosenCalls) {
  fake::RecordingDevice device;
  device.FailNext("SetRenderState", E_FAIL, 2);
  device.FailCall("BeginScene", 2, D3DERR_DEVICELOST);
  const struct {
    const char* what;
    HRESULT got;
    HRESULT expected;
  } cases[] = {
      {"1st SetRenderState", device.SetRenderState(D3DRS_LIGHTING, 1), E_FAIL},
      {"2nd SetRenderState", device.SetRenderState(D3DRS_LIGHTING, 1), E_FAIL},
      {"3rd SetRenderState", device.SetRenderState(D3DRS_LIGHTING, 1), S_OK},
      {"1st BeginScene", device.BeginScene(), S_OK},
      {"EndScene", device.EndScene(), S_OK},
      {"2nd BeginScene", device.BeginScene(), D3DERR_DEVICELOST},
      {"EndScene outside a scene", device.EndScene(), D3DERR_INVALIDCALL},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(device.CountOf("SetRenderState"), 3);
  EXPECT_EQ(device.Find("SetRenderState", 2)->Arg(0), static_cast<std::uintptr_t>(D3DRS_LIGHTING));
  EXPECT_EQ(device.RenderState(D3DRS_LIGHTING), 1u) << "only the successful call changes the state";
}

TEST(RecordingDevice, BuffersAreLockableMemoryAndCountReferences) {
  fake::RecordingDevice device;
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device.CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0x152, D3DPOOL_DEFAULT, &buffer), S_OK);
  BYTE* bytes = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), S_OK);
  std::memset(bytes, 0xAB, 64);
  EXPECT_EQ(buffer->Unlock(), S_OK);
  EXPECT_EQ(buffer->Lock(60, 8, &bytes, 0), D3DERR_INVALIDCALL) << "a lock past the end is refused";
  EXPECT_EQ(static_cast<fake::FakeVertexBuffer*>(buffer)->bytes[63], 0xAB);

  D3DPRESENT_PARAMETERS parameters{};
  EXPECT_EQ(device.Reset(&parameters), D3DERR_INVALIDCALL) << "no reset while a default-pool buffer lives";
  EXPECT_EQ(device.LiveObjectCount(), 1u);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
  EXPECT_EQ(device.Reset(&parameters), S_OK);
  EXPECT_TRUE(device.Misuses().empty());
  buffer->Release();
  EXPECT_EQ(device.Misuses().size(), 1u) << "a release below zero is noted";
  EXPECT_EQ(device.RefCount(), 1u);
}

TEST(RecordingDevice, TextureSurfacesShareTheTexturesCount) {
  fake::RecordingDevice device;
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device.CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
  EXPECT_EQ(texture->GetLevelCount(), 4u) << "8x4, 4x2, 2x1, 1x1";
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(1, &surface), S_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
  EXPECT_EQ(locked.Pitch, 16);
  EXPECT_EQ(surface->UnlockRect(), S_OK);
  EXPECT_EQ(surface->Release(), 1u);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
}

TEST(RecordingDevice, StateBlocksRestoreWhatTheyCaptured) {
  fake::RecordingDevice device;
  device.SetRenderState(D3DRS_ZENABLE, 1);
  DWORD whole = 0;
  ASSERT_EQ(device.CreateStateBlock(D3DSBT_ALL, &whole), S_OK);
  ASSERT_EQ(device.BeginStateBlock(), S_OK);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DWORD recorded = 0;
  ASSERT_EQ(device.EndStateBlock(&recorded), S_OK);
  EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), 0u) << "states set while recording go to the block only";

  device.SetRenderState(D3DRS_ZENABLE, 0);
  device.SetRenderState(D3DRS_LIGHTING, 1);
  device.ApplyStateBlock(recorded);
  EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  device.ApplyStateBlock(whole);
  EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.RenderState(D3DRS_LIGHTING), 0u) << "a state set after the capture returns to its default";
  EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), 0u);
  EXPECT_EQ(device.DeleteStateBlock(whole), S_OK);
  EXPECT_EQ(device.ApplyStateBlock(whole), D3DERR_INVALIDCALL);
}

TEST(RecordingDevice, DrawsFromMemoryKeepTheirVertices) {
  fake::RecordingDevice device;
  const float vertices[4][5] = {{1, 2, 3, 0, 0}, {4, 5, 6, 0, 1}, {7, 8, 9, 1, 0}, {10, 11, 12, 1, 1}};
  ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 20), S_OK);
  const fake::RecordedCall* draw = device.Find("DrawPrimitiveUP");
  ASSERT_NE(draw, nullptr);
  ASSERT_EQ(draw->data.size(), sizeof vertices);
  EXPECT_EQ(std::memcmp(draw->data.data(), vertices, sizeof vertices), 0);
  D3DMATRIX matrix{};
  matrix._41 = 5.0f;
  device.SetTransform(D3DTS_VIEW, &matrix);
  EXPECT_EQ(device.Transform(D3DTS_VIEW)._41, 5.0f);
  EXPECT_EQ(device.Transform(D3DTS_PROJECTION)._11, 1.0f) << "an unset transform is the identity";
  EXPECT_TRUE(device.Find("SetTransform")->hasMatrix);
}

}  // namespace
