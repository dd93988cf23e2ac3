// The shared recording fake device: its scripting, log, state, buffers and reference counts behave as documented.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/recording_device.h"

namespace {

// Drives the recording fake device directly, without any water code, to pin down what other tests
// may rely on. Each test builds its own device, so scripted failures, the call log, states and
// reference counts start clean. The usual path is to make calls through the Direct3D interface,
// then read the outcome back through the fake's own accessors. The larger tests are tables of
// lambdas run in a loop, which compare both the returned code and the text the fake noted.
// Refusals by a pure device and misuses of the runtime are kept in separate lists.
TEST(RecordingDevice, ScriptedFailuresHitExactlyTheChosenCalls) {
  fake::RecordingDevice device;
  device.FailNext("SetRenderState", E_FAIL, 2);
  device.FailCall("BeginScene", 2, D3DERR_DEVICELOST);
  // The table is itself the call sequence: a braced list is evaluated from left to right, so every
  // call has been made before the loop below compares anything. Reordering rows therefore changes
  // which call meets which scripted failure. The last row depends on the one before it: the failed
  // second BeginScene opens no scene, so there is none for EndScene to close.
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
  // A scripted failure is still logged, so two failed calls and one successful call count as 3.
  EXPECT_EQ(device.CountOf("SetRenderState"), 3);
  EXPECT_EQ(device.Find("SetRenderState", 2)->Arg(0), static_cast<std::uintptr_t>(D3DRS_LIGHTING));
  EXPECT_EQ(device.RenderState(D3DRS_LIGHTING), 1u) << "only the successful call changes the state";
}

// Follows one 64-byte buffer through its whole life: locked and filled, blocking a reset,
// released, then released once too often.
TEST(RecordingDevice, BuffersAreLockableMemoryAndCountReferences) {
  fake::RecordingDevice device;
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device.CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0x152, D3DPOOL_DEFAULT, &buffer), S_OK);
  BYTE* bytes = nullptr;
  // Offset 0 with size 0 asks for the whole buffer, which is why all 64 bytes may be written
  // through this pointer.
  ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), S_OK);
  std::memset(bytes, 0xAB, 64);
  EXPECT_EQ(buffer->Unlock(), S_OK);
  // 60 + 8 = 68, four bytes past the end of the 64. No Unlock follows because no lock was granted.
  EXPECT_EQ(buffer->Lock(60, 8, &bytes, 0), D3DERR_INVALIDCALL) << "a lock past the end is refused";
  // Byte 63 is the last one, so finding the pattern there shows that the full length is backed by
  // memory and outlives the Unlock.
  EXPECT_EQ(static_cast<fake::FakeVertexBuffer*>(buffer)->bytes[63], 0xAB);

  D3DPRESENT_PARAMETERS parameters{};
  EXPECT_EQ(device.Reset(&parameters), D3DERR_INVALIDCALL) << "no reset while a default-pool buffer lives";
  ASSERT_EQ(device.Misuses().size(), 1u) << "the refused reset is a misuse";
  // The note names the kind and size of the object that blocked the reset, so a failing test can
  // tell which resource was left alive.
  EXPECT_NE(device.Misuses()[0].find("VertexBuffer 64 bytes"), std::string::npos) << device.Misuses()[0];
  EXPECT_EQ(device.LiveObjectCount(), 1u);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
  // The same parameters that were refused above now pass, so the live buffer was the only
  // obstacle. The misuse count stays at 1, as a granted reset adds nothing.
  EXPECT_EQ(device.Reset(&parameters), S_OK);
  EXPECT_EQ(device.Misuses().size(), 1u);
  // The count is already 0 here. A real object would be gone at this point, so this call makes
  // sense only on the fake, which records it as the second misuse.
  buffer->Release();
  EXPECT_EQ(device.Misuses().size(), 2u) << "a release below zero is noted";
  // The surplus release is charged to the buffer alone: the device still has the one reference it
  // started with.
  EXPECT_EQ(device.RefCount(), 1u);
}

TEST(RecordingDevice, TextureSurfacesShareTheTexturesCount) {
  fake::RecordingDevice device;
  IDirect3DTexture8* texture = nullptr;
  // A level count of 0 requests the full mip chain, halving each edge with a minimum of 1 until
  // the level is 1x1.
  ASSERT_EQ(device.CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
  EXPECT_EQ(texture->GetLevelCount(), 4u) << "8x4, 4x2, 2x1, 1x1";
  IDirect3DSurface8* surface = nullptr;
  // Level 1 is the 4x2 image. Handing it out adds a reference to the count that the surface shares
  // with its texture, making it 2.
  ASSERT_EQ(texture->GetSurfaceLevel(1, &surface), S_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
  // Level 1 is 4 pixels wide at 4 bytes each, so a row takes 16 bytes; level 0 would give 32.
  EXPECT_EQ(locked.Pitch, 16);
  EXPECT_EQ(surface->UnlockRect(), S_OK);
  // Release returns the shared count, so the 1 left over is the texture's own reference. With
  // separate counts the surface would have reported 0 here.
  EXPECT_EQ(surface->Release(), 1u);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
}

// Uses two kinds of block: one that captures the complete state when it is created, and one that
// holds just the calls made between BeginStateBlock and EndStateBlock.
TEST(RecordingDevice, StateBlocksRestoreWhatTheyCaptured) {
  fake::RecordingDevice device;
  device.SetRenderState(D3DRS_ZENABLE, 1);
  DWORD whole = 0;
  // The capture happens here, with ZENABLE at 1 and everything else still at its default. That
  // snapshot is what the last apply has to bring back.
  ASSERT_EQ(device.CreateStateBlock(D3DSBT_ALL, &whole), S_OK);
  ASSERT_EQ(device.BeginStateBlock(), S_OK);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DWORD recorded = 0;
  ASSERT_EQ(device.EndStateBlock(&recorded), S_OK);
  EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), 0u) << "states set while recording go to the block only";

  // Both states are moved away from the snapshot, ZENABLE from 1 to 0 and LIGHTING from 0 to 1, so
  // that a restore which did nothing would be noticed.
  device.SetRenderState(D3DRS_ZENABLE, 0);
  device.SetRenderState(D3DRS_LIGHTING, 1);
  // The order of the two applies matters. The recorded block goes first and sets COLOROP; the
  // whole block then has to clear it again, which proves that it also covers states no one had set
  // when it was captured.
  device.ApplyStateBlock(recorded);
  EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  device.ApplyStateBlock(whole);
  EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.RenderState(D3DRS_LIGHTING), 0u) << "a state set after the capture returns to its default";
  EXPECT_EQ(device.StageState(0, D3DTSS_COLOROP), 0u);
  EXPECT_EQ(device.DeleteStateBlock(whole), S_OK);
  // The token is dead once deleted, so applying it is refused rather than restoring old values.
  EXPECT_EQ(device.ApplyStateBlock(whole), D3DERR_INVALIDCALL);
}

TEST(RecordingDevice, DrawsFromMemoryKeepTheirVertices) {
  fake::RecordingDevice device;
  const float vertices[4][5] = {{1, 2, 3, 0, 0}, {4, 5, 6, 0, 1}, {7, 8, 9, 1, 0}, {10, 11, 12, 1, 1}};
  // The stride of 20 is five floats of 4 bytes. A strip of 2 triangles uses 2 + 2 = 4 vertices, so
  // the fake has to copy 4 * 20 = 80 bytes. No scene is open, which the fake notes as a misuse but
  // does not refuse, so the result is still S_OK.
  ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 20), S_OK);
  const fake::RecordedCall* draw = device.Find("DrawPrimitiveUP");
  ASSERT_NE(draw, nullptr);
  // The size is asserted first because the comparison below reads that many bytes from the copy.
  ASSERT_EQ(draw->data.size(), sizeof vertices);
  EXPECT_EQ(std::memcmp(draw->data.data(), vertices, sizeof vertices), 0);
  D3DMATRIX matrix{};
  matrix._41 = 5.0f;
  device.SetTransform(D3DTS_VIEW, &matrix);
  EXPECT_EQ(device.Transform(D3DTS_VIEW)._41, 5.0f);
  EXPECT_EQ(device.Transform(D3DTS_PROJECTION)._11, 1.0f) << "an unset transform is the identity";
  // The flag tells a logged call that carries a matrix from one that has only plain arguments.
  EXPECT_TRUE(device.Find("SetTransform")->hasMatrix);
}

// Every Get call of state-block state: refused on a pure device (as Windows does), answered on a plain one.
TEST(RecordingDevice, APureDeviceRefusesEveryGetOfStateBlockState) {
  // These variables only give the getters somewhere to write. The lambdas capture them by
  // reference and several rows share one, so their contents mean nothing after the loop; the test
  // judges return codes alone.
  D3DMATRIX matrix{};
  D3DVIEWPORT8 viewport{};
  D3DMATERIAL8 material{};
  D3DLIGHT8 light{};
  WINBOOL enabled = FALSE;
  float plane[4] = {};
  DWORD value = 0;
  UINT number = 0;
  float constants[4] = {};
  // No texture, stream or index buffer is bound on either device, so the getters have no object to
  // hand out and the test has none to release.
  IDirect3DBaseTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* stream = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
  const struct {
    // The name does double duty: it labels a failure and forms the start of the refusal text the
    // pure device must record.
    const char* method;
    // Takes the plain interface, so the calls go through the Direct3D methods that ordinary code
    // uses and not through the fake's own accessors, which a pure device does not refuse.
    std::function<HRESULT(IDirect3DDevice8*)> call;
  } cases[] = {
      {"GetRenderState", [&](IDirect3DDevice8* d) { return d->GetRenderState(D3DRS_LIGHTING, &value); }},
      {"GetTextureStageState",
       [&](IDirect3DDevice8* d) { return d->GetTextureStageState(0, D3DTSS_COLOROP, &value); }},
      {"GetTransform", [&](IDirect3DDevice8* d) { return d->GetTransform(D3DTS_VIEW, &matrix); }},
      {"GetViewport", [&](IDirect3DDevice8* d) { return d->GetViewport(&viewport); }},
      {"GetMaterial", [&](IDirect3DDevice8* d) { return d->GetMaterial(&material); }},
      {"GetLight", [&](IDirect3DDevice8* d) { return d->GetLight(0, &light); }},
      {"GetLightEnable", [&](IDirect3DDevice8* d) { return d->GetLightEnable(0, &enabled); }},
      {"GetClipPlane", [&](IDirect3DDevice8* d) { return d->GetClipPlane(0, plane); }},
      {"GetTexture", [&](IDirect3DDevice8* d) { return d->GetTexture(0, &texture); }},
      {"GetVertexShader", [&](IDirect3DDevice8* d) { return d->GetVertexShader(&value); }},
      {"GetPixelShader", [&](IDirect3DDevice8* d) { return d->GetPixelShader(&value); }},
      {"GetStreamSource", [&](IDirect3DDevice8* d) { return d->GetStreamSource(0, &stream, &number); }},
      {"GetIndices", [&](IDirect3DDevice8* d) { return d->GetIndices(&indices, &number); }},
      {"GetVertexShaderConstant", [&](IDirect3DDevice8* d) { return d->GetVertexShaderConstant(0, constants, 1); }},
      {"GetPixelShaderConstant", [&](IDirect3DDevice8* d) { return d->GetPixelShaderConstant(0, constants, 1); }},
      {"GetCurrentTexturePalette", [&](IDirect3DDevice8* d) { return d->GetCurrentTexturePalette(&number); }},
  };
  fake::RecordingDevice plain;
  fake::RecordingDevice pure{fake::kPureBehavior};
  ASSERT_TRUE(pure.IsPure());
  ASSERT_FALSE(plain.IsPure());
  // Both devices get the same state, so their behaviour is the only difference between the two
  // answers. Light 0 has to be set and enabled here because two of the rows ask for it.
  for (fake::RecordingDevice* device : {&plain, &pure}) {
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
  }
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(&plain), S_OK) << c.method << " on a plain device";
    EXPECT_EQ(c.call(&pure), D3DERR_INVALIDCALL) << c.method << " on a pure device";
    // Calling back() on an empty vector is undefined, so the test stops here if the refusal was
    // not recorded.
    ASSERT_FALSE(pure.Refusals().empty());
    EXPECT_EQ(pure.Refusals().back(), std::string(c.method) + " on a pure device");
  }
  // One refusal for each row: a getter that was noted twice, or a setup call that was refused,
  // would upset the total.
  EXPECT_EQ(pure.Refusals().size(), sizeof cases / sizeof cases[0]);
  EXPECT_EQ(plain.RuleBreaks(), "");
  EXPECT_TRUE(pure.Misuses().empty()) << "a refusal is listed apart from the misuses";

  // What a pure device still answers: the targets, the back buffer, and state blocks.
  IDirect3DSurface8* surface = nullptr;
  for (HRESULT got : {pure.GetRenderTarget(&surface), pure.GetDepthStencilSurface(&surface),
                      pure.GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface)}) {
    EXPECT_EQ(got, S_OK);
    surface->Release();
  }
  DWORD block = 0;
  // Creating, capturing and applying a block deal with the same state that the getters may not
  // read, yet they are allowed. The refusal count checked below must not have moved.
  EXPECT_EQ(pure.CreateStateBlock(D3DSBT_ALL, &block), S_OK);
  EXPECT_EQ(pure.CaptureStateBlock(block), S_OK);
  EXPECT_EQ(pure.ApplyStateBlock(block), S_OK);
  EXPECT_EQ(pure.Refusals().size(), sizeof cases / sizeof cases[0]);
}

// Each documented rule of the runtime, broken once on a fresh device: noted, and refused where Windows refuses.
TEST(RecordingDevice, EveryBrokenRuleIsListedAsAMisuse) {
  // Each lambda does its own setup, breaks one rule, cleans up and returns the result of the
  // offending call, never that of the cleanup. To add a rule, keep to that shape, because the loop
  // demands exactly one misuse and no live objects afterwards.
  const struct {
    const char* rule;
    std::function<HRESULT(fake::RecordingDevice&)> breakIt;
    // S_OK marks a rule that is noted while the call still goes through; D3DERR_INVALIDCALL marks
    // one where the call is refused as well.
    HRESULT expected;
    const char* noted;  // a part of the misuse's text
  } cases[] = {
      {"reset with a live render target",
       [](fake::RecordingDevice& d) {
         IDirect3DSurface8* target = nullptr;
         d.CreateRenderTarget(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &target);
         D3DPRESENT_PARAMETERS parameters{};
         // The result is stored before the release, since the target has to be alive while Reset
         // runs.
         const HRESULT result = d.Reset(&parameters);
         target->Release();
         return result;
       },
       D3DERR_INVALIDCALL, "Reset while default-pool resources are alive"},
      {"reset with a live depth surface",
       [](fake::RecordingDevice& d) {
         IDirect3DSurface8* depth = nullptr;
         d.CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth);
         D3DPRESENT_PARAMETERS parameters{};
         const HRESULT result = d.Reset(&parameters);
         depth->Release();
         return result;
       },
       D3DERR_INVALIDCALL, "Reset while default-pool resources are alive"},
      {"discard lock of a static vertex buffer",
       [](fake::RecordingDevice& d) {
         IDirect3DVertexBuffer8* buffer = nullptr;
         d.CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer);
         BYTE* bytes = nullptr;
         const HRESULT result = buffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD);
         // The lock was granted in spite of the misuse, so it has to be paired with an Unlock.
         buffer->Unlock();
         buffer->Release();
         return result;
       },
       S_OK, "without D3DUSAGE_DYNAMIC"},
      {"no-overwrite lock of a static index buffer",
       [](fake::RecordingDevice& d) {
         IDirect3DIndexBuffer8* buffer = nullptr;
         d.CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer);
         BYTE* bytes = nullptr;
         const HRESULT result = buffer->Lock(0, 0, &bytes, D3DLOCK_NOOVERWRITE);
         buffer->Unlock();
         buffer->Release();
         return result;
       },
       S_OK, "without D3DUSAGE_DYNAMIC"},
      {"managed render-target texture",
       [](fake::RecordingDevice& d) {
         IDirect3DTexture8* texture = nullptr;
         // The refused creation yields no object, so there is nothing to release; the loop's check
         // for live objects confirms it.
         return d.CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture);
       },
       D3DERR_INVALIDCALL, "render target outside D3DPOOL_DEFAULT"},
      {"system-memory render-target cube",
       [](fake::RecordingDevice& d) {
         IDirect3DCubeTexture8* cube = nullptr;
         return d.CreateCubeTexture(64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &cube);
       },
       D3DERR_INVALIDCALL, "render target outside D3DPOOL_DEFAULT"},
      {"a plain texture as the render target",
       [](fake::RecordingDevice& d) {
         IDirect3DTexture8* texture = nullptr;
         // Usage 0 is the point of this case: the pool is the right one for a target, so the
         // missing usage flag is the only rule broken.
         d.CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture);
         IDirect3DSurface8* level = nullptr;
         texture->GetSurfaceLevel(0, &level);
         const HRESULT result = d.SetRenderTarget(level, nullptr);
         level->Release();
         texture->Release();
         return result;
       },
       D3DERR_INVALIDCALL, "without D3DUSAGE_RENDERTARGET"},
      {"a depth surface smaller than the target",
       [](fake::RecordingDevice& d) {
         IDirect3DSurface8* depth = nullptr;
         d.CreateDepthStencilSurface(320, 480, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth);
         // The depth surface matches the target's height of 480 but has only 320 of its 640
         // columns, so one short dimension is enough for a refusal.
         const HRESULT result = d.SetRenderTarget(d.BackBuffer(), depth);  // 640 x 480
         depth->Release();
         return result;
       },
       D3DERR_INVALIDCALL, "depth surface smaller than the target"},
      {"a draw outside a scene",
       [](fake::RecordingDevice& d) { return d.DrawPrimitive(D3DPT_POINTLIST, 0, 1); }, S_OK,
       "DrawPrimitive outside BeginScene / EndScene"},
      {"an indexed draw outside a scene",
       [](fake::RecordingDevice& d) { return d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1); }, S_OK,
       "DrawIndexedPrimitive outside BeginScene / EndScene"},
      {"a draw from memory outside a scene",
       [](fake::RecordingDevice& d) {
         const float vertex[3] = {};
         return d.DrawPrimitiveUP(D3DPT_POINTLIST, 1, vertex, sizeof vertex);
       },
       S_OK, "DrawPrimitiveUP outside BeginScene / EndScene"},
      {"a nested BeginScene",
       [](fake::RecordingDevice& d) {
         d.BeginScene();
         // The first BeginScene is legal and the second breaks the rule, so it is the second
         // result that is kept.
         const HRESULT result = d.BeginScene();
         d.EndScene();
         return result;
       },
       D3DERR_INVALIDCALL, "BeginScene inside BeginScene / EndScene"},
      {"a Present inside a scene",
       [](fake::RecordingDevice& d) {
         d.BeginScene();
         const HRESULT result = d.Present(nullptr, nullptr, nullptr, nullptr);
         d.EndScene();
         return result;
       },
       S_OK, "Present inside BeginScene / EndScene"},
      {"a compare function past D3DCMP_ALWAYS",
       [](fake::RecordingDevice& d) { return d.SetRenderState(D3DRS_ZFUNC, 9); }, S_OK, "D3DRS_ZFUNC (23) = 9"},
      {"a boolean state set to 2",
       [](fake::RecordingDevice& d) { return d.SetRenderState(D3DRS_LIGHTING, 2); }, S_OK, "D3DRS_LIGHTING (137) = 2"},
      {"an unknown render state",
       [](fake::RecordingDevice& d) { return d.SetRenderState(static_cast<D3DRENDERSTATETYPE>(200), 0); }, S_OK,
       "unknown render state 200"},
      {"a colour operation of 0",
       [](fake::RecordingDevice& d) { return d.SetTextureStageState(1, D3DTSS_COLOROP, 0); }, S_OK,
       "stage 1: D3DTSS_COLOROP (1) = 0"},
      {"a texture argument past D3DTA_TEMP",
       [](fake::RecordingDevice& d) { return d.SetTextureStageState(0, D3DTSS_COLORARG1, 6); }, S_OK,
       "D3DTSS_COLORARG1 (2) = 6"},
      {"a coordinate index of set 8",
       [](fake::RecordingDevice& d) { return d.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 8); }, S_OK,
       "D3DTSS_TEXCOORDINDEX (11) = 8"},
      {"an update from a managed texture",
       [](fake::RecordingDevice& d) {
         IDirect3DTexture8* source = nullptr;
         IDirect3DTexture8* dest = nullptr;
         d.CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &source);
         d.CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &dest);
         // The textures agree in size, level count and format, which leaves the pool as the only
         // reason to refuse. The note prints pools by number: managed is 1 and default is 0.
         const HRESULT result = d.UpdateTexture(source, dest);
         source->Release();
         dest->Release();
         return result;
       },
       D3DERR_INVALIDCALL, "UpdateTexture from pool 1 into pool 0"},
  };
  for (const auto& c : cases) {
    // A new device for each row keeps one rule's note from being counted against the next.
    fake::RecordingDevice device;
    EXPECT_EQ(c.breakIt(device), c.expected) << c.rule;
    // Exactly one note is required, so the setup and cleanup of a row may not break a rule
    // themselves. It is an assertion because the next line reads the first entry.
    ASSERT_EQ(device.Misuses().size(), 1u) << c.rule << "\n" << device.RuleBreaks();
    EXPECT_NE(device.Misuses()[0].find(c.noted), std::string::npos) << c.rule << ": " << device.Misuses()[0];
    EXPECT_EQ(device.LiveObjectCount(), 0u) << c.rule;
  }
}

// The same calls kept within the rules note nothing, and the runtime's own viewport rule holds.
TEST(RecordingDevice, CallsWithinTheRulesNoteNothing) {
  fake::RecordingDevice device;
  IDirect3DVertexBuffer8* dynamic = nullptr;
  // The dynamic usage flag is what makes the discard lock below legal; the same lock on a static
  // buffer is a misuse.
  ASSERT_EQ(device.CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic), S_OK);
  BYTE* bytes = nullptr;
  EXPECT_EQ(dynamic->Lock(0, 0, &bytes, D3DLOCK_DISCARD), S_OK);
  dynamic->Unlock();
  EXPECT_EQ(dynamic->Release(), 0u);
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device.CreateRenderTarget(128, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &target), S_OK);
  // The depth surface has exactly the target's size, the smallest that passes the size rule.
  ASSERT_EQ(device.CreateDepthStencilSurface(128, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), S_OK);
  // A small off-corner viewport is set first, so that its replacement by SetRenderTarget shows in
  // the position as well as in the size.
  const D3DVIEWPORT8 corner = {4, 4, 16, 16, 0.0f, 1.0f};
  device.SetViewport(&corner);
  ASSERT_EQ(device.SetRenderTarget(target, depth), S_OK);
  EXPECT_EQ(device.Viewport().Width, 128u) << "a new target brings a viewport over all of it";
  EXPECT_EQ(device.Viewport().Height, 64u);
  EXPECT_EQ(device.Viewport().X, 0u);
  ASSERT_EQ(device.SetRenderTarget(device.BackBuffer(), nullptr), S_OK);
  EXPECT_EQ(device.Viewport().Width, 640u);
  // Both surfaces are default-pool resources, so they have to be gone before the Reset further
  // down, which would otherwise be refused and noted.
  target->Release();
  depth->Release();
  ASSERT_EQ(device.BeginScene(), S_OK);
  device.DrawPrimitive(D3DPT_POINTLIST, 0, 1);
  ASSERT_EQ(device.EndScene(), S_OK);
  EXPECT_EQ(device.Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  // D3DCMP_ALWAYS is 8, the highest legal compare function; one more is already a misuse.
  device.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  // The generation mode sits in the upper 16 bits and the coordinate set in the lower ones. The
  // check has to separate them: set 1 is legal here although the combined value is far above 7.
  device.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1);
  // The complement flag is a modifier on top of the argument: 0x02 | 0x10 = 0x12. That is larger
  // than D3DTA_TEMP, so comparing the raw value would wrongly report it.
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
  D3DPRESENT_PARAMETERS parameters{};
  EXPECT_EQ(device.Reset(&parameters), S_OK);
  EXPECT_EQ(device.RuleBreaks(), "");
}

// Default-pool textures start undefined; UpdateTexture copies a system-memory texture's levels into one.
TEST(RecordingDevice, UpdateTextureFillsADefaultPoolCube) {
  fake::RecordingDevice device;
  IDirect3DCubeTexture8* source = nullptr;
  IDirect3DCubeTexture8* dest = nullptr;
  ASSERT_EQ(device.CreateCubeTexture(8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source), S_OK);
  ASSERT_EQ(device.CreateCubeTexture(8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &dest), S_OK);
  auto* fakeDest = static_cast<fake::FakeCubeTexture*>(dest);
  EXPECT_EQ(fakeDest->Face(5, 0)->bytes[0], 0xCD) << "undefined before the update";
  // Marks one byte of the last face directly in the source's memory. Finding it in the destination
  // later shows that the copy keeps faces in their places.
  static_cast<fake::FakeCubeTexture*>(source)->Face(5, 0)->bytes[3] = 0x7F;
  ASSERT_EQ(device.UpdateTexture(source, dest), S_OK);
  // The untouched bytes of the source are zero, so each face's first and last byte must change
  // from 0xCD to 0. Checking both ends of all six faces catches a copy that stops early.
  for (UINT face = 0; face < 6; ++face) {
    const std::vector<BYTE>& bytes = fakeDest->Face(face, 0)->bytes;
    EXPECT_EQ(bytes[0], 0u) << "face " << face;
    EXPECT_EQ(bytes.back(), 0u) << "face " << face;
  }
  EXPECT_EQ(fakeDest->Face(5, 0)->bytes[3], 0x7F);
  source->Release();
  dest->Release();
  EXPECT_EQ(device.RuleBreaks(), "");
}

}  // namespace
