// Rendering into cube faces on the recording fake, plain and pure: End puts back the target, the depth surface and
// the caller's own viewport, with no Get call a pure device refuses.
#include <gtest/gtest.h>

#include "d3dx/d3dx.h"
#include "support/recording_device.h"

namespace {

// The tests render into the six faces of a cube map through ID3DXRenderToEnvMap on a fake device
// that logs its calls, then check what End leaves on the device. The fixture makes the renderer
// and the cube, and RenderSixFaces runs the required order: BeginCube, Face for each face, End.
// TearDown releases both objects and checks the fake's reference counts and rule log, so these
// checks close each test.
constexpr UINT kEdge = 64;

// Every test ends with no broken rule, no refused call and nothing left alive.
class CubeRendererOnFake : public ::testing::TestWithParam<fake::DeviceMode> {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, D3DXCreateRenderToEnvMap(&device, kEdge, D3DFMT_X8R8G8B8, TRUE, D3DFMT_D16, &renderer));
    ASSERT_EQ(S_OK, D3DXCreateCubeTexture(&device, kEdge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                          D3DPOOL_DEFAULT, &cube));
    device.SetViewport(&custom);
    // Creating the objects also goes through the device; with the log cleared, the call counts in
    // a test cover its own calls only.
    device.ClearLog();
  }

  void TearDown() override {
    // A count of 0 shows that nobody else still holds the object. The null checks cover a SetUp
    // that failed half-way and a test that gave up its cube.
    if (renderer != nullptr) EXPECT_EQ(0u, renderer->Release());
    if (cube != nullptr) EXPECT_EQ(0u, cube->Release());
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    EXPECT_EQ(device.RuleBreaks(), "");
    EXPECT_EQ(device.RefCount(), 1u);
  }

  void ExpectViewport(const D3DVIEWPORT8& expected, const char* when) {
    // Read from the fake directly: a GetViewport call in the log would fail the check for calls
    // that a pure device refuses.
    const D3DVIEWPORT8& v = device.Viewport();
    EXPECT_EQ(v.X, expected.X) << when;
    EXPECT_EQ(v.Y, expected.Y) << when;
    EXPECT_EQ(v.Width, expected.Width) << when;
    EXPECT_EQ(v.Height, expected.Height) << when;
    EXPECT_FLOAT_EQ(v.MinZ, expected.MinZ) << when;
    EXPECT_FLOAT_EQ(v.MaxZ, expected.MaxZ) << when;
  }

  // Draws nothing into the six faces, as the scene's frame does around its own draws.
  void RenderSixFaces() {
    ASSERT_EQ(S_OK, renderer->BeginCube(cube));
    EXPECT_TRUE(device.InScene()) << "BeginCube opens the scene";
    for (UINT face = 0; face < 6; ++face) {
      ASSERT_EQ(S_OK, renderer->Face(static_cast<D3DCUBEMAP_FACES>(face)));
      EXPECT_EQ(device.CurrentRenderTarget(), static_cast<fake::FakeCubeTexture*>(cube)->Face(face, 0))
          << "face " << face;
      // Setting a render target resets the viewport to the whole target, so the caller's viewport
      // is gone by now and End has to bring it back.
      ExpectViewport({0, 0, kEdge, kEdge, 0.0f, 1.0f}, "on a face");
      device.DrawPrimitive(D3DPT_POINTLIST, 0, 1);
    }
    ASSERT_EQ(S_OK, renderer->End());
  }

  // Each field differs from the full-target viewport (0, 0, 64, 64, 0, 1), so a field that is not
  // restored shows up.
  const D3DVIEWPORT8 custom = {5, 6, 50, 60, 0.25f, 0.75f};
  fake::RecordingDevice device{GetParam().behaviorFlags};
  ID3DXRenderToEnvMap* renderer = nullptr;
  IDirect3DCubeTexture8* cube = nullptr;
};

TEST_P(CubeRendererOnFake, EndPutsBackTheTargetTheDepthSurfaceAndTheViewport) {
  IDirect3DSurface8* const screen = device.CurrentRenderTarget();
  IDirect3DSurface8* const screenDepth = device.CurrentDepthStencil();
  // The second frame shows that the state block is reused: one recording, but a fresh capture per
  // frame.
  for (int frame = 0; frame < 2; ++frame) {
    RenderSixFaces();
    EXPECT_EQ(device.CurrentRenderTarget(), screen) << "frame " << frame;
    EXPECT_EQ(device.CurrentDepthStencil(), screenDepth) << "frame " << frame;
    ExpectViewport(custom, "after End");
    EXPECT_FALSE(device.InScene()) << "End closes the scene";
  }
  // A pure device does not answer GetViewport, so the viewport has to be saved through a state
  // block; the two surface reads are still allowed.
  for (const fake::RecordedCall& call : device.Calls()) {
    if (call.method.compare(0, 3, "Get") != 0) continue;
    EXPECT_TRUE(call.method == "GetRenderTarget" || call.method == "GetDepthStencilSurface")
        << "a read a pure device refuses: " << call.method;
  }
  EXPECT_EQ(device.CountOf("BeginStateBlock"), 1) << "the viewport's block is recorded once";
  EXPECT_EQ(device.CountOf("CaptureStateBlock"), 2);
}

TEST_P(CubeRendererOnFake, ADeviceWithoutDepthSurfaceGetsNoneBack) {
  ASSERT_EQ(S_OK, device.SetRenderTarget(device.BackBuffer(), nullptr));
  // Set again because SetRenderTarget has just replaced the viewport from SetUp.
  device.SetViewport(&custom);
  RenderSixFaces();
  EXPECT_EQ(device.CurrentRenderTarget(), device.BackBuffer());
  // The renderer's own D16 surface must not stay bound when there was none to put back.
  EXPECT_EQ(device.CurrentDepthStencil(), nullptr);
  ExpectViewport(custom, "after End");
}

TEST_P(CubeRendererOnFake, ALostDeviceDropsTheBlockAndTheDepthSurfaceAndAResetBringsThemBack) {
  // Rendering once first makes sure that there is a recorded block for OnLostDevice to delete.
  RenderSixFaces();
  ASSERT_EQ(S_OK, renderer->OnLostDevice());
  EXPECT_EQ(device.CountOf("DeleteStateBlock"), 1);
  ASSERT_EQ(0u, cube->Release());
  // Cleared so that TearDown does not release the cube again if a later assertion ends the test
  // early.
  cube = nullptr;
  D3DPRESENT_PARAMETERS parameters{};
  ASSERT_EQ(S_OK, device.Reset(&parameters)) << "nothing of the renderer's is left in the default pool";
  ASSERT_EQ(S_OK, renderer->OnResetDevice());
  ASSERT_EQ(S_OK, D3DXCreateCubeTexture(&device, kEdge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                        &cube));
  // A reset puts device state back to its defaults, the viewport included.
  device.SetViewport(&custom);
  RenderSixFaces();
  EXPECT_EQ(device.CountOf("BeginStateBlock"), 2) << "recorded again after the reset";
  ExpectViewport(custom, "after End, after the reset");
}

TEST_P(CubeRendererOnFake, APlainCubeIsRefusedAndTheSceneStaysClosed) {
  IDirect3DCubeTexture8* plain = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateCubeTexture(&device, kEdge, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain));
  EXPECT_EQ(D3DERR_INVALIDCALL, renderer->BeginCube(plain));
  EXPECT_FALSE(device.InScene());
  // The refusal has to come before any change to the device, so there is nothing to undo.
  EXPECT_EQ(device.CountOf("SetRenderTarget"), 0);
  EXPECT_EQ(0u, plain->Release());
}

// Runs each test once per entry of kDeviceModes, whose behaviorFlags the fixture hands to its
// device.
INSTANTIATE_TEST_SUITE_P(Devices, CubeRendererOnFake, ::testing::ValuesIn(fake::kDeviceModes),
                         fake::DeviceModeName());

}  // namespace
