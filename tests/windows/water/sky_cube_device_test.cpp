// The sky cube on Wine's real device: seen from its centre, each view direction shows the face it looks at.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "d3dx/d3dx_math.h"
#include "support/hang_guard.h"
#include "support/real_device.h"
#include "water/sky_cube.h"

namespace {

// Draws the sky cube with six single-colour textures on a real device and reads the back buffer to
// learn which face each view direction shows. The fixture creates the textures once the base class
// has made the device, and releases them before the base class counts references. The test then
// sets up the fixed-function pipeline and, for each of six views, clears to grey, renders and
// samples the centre and corners. The colours are indexed by face number; all differ from each
// other and from the grey, so a wrong face and a gap can be told apart.
const std::uint32_t kFaceColours[kSkyCubeFaceCount] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};

class SkyOnDevice : public RealDeviceTest {
 protected:
  // No depth buffer: without one the device starts with depth testing off, as these pictures need.
  SkyOnDevice() { setup.depthBuffer = false; }
  void SetUp() override {
    RealDeviceTest::SetUp();
    // A failed assertion in the base SetUp only leaves that function, so without this check the
    // code below would go on with a device that may be null.
    if (HasFatalFailure()) return;
    for (int face = 0; face < kSkyCubeFaceCount; ++face) {
      ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[face]), S_OK);
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(textures[face]->LockRect(0, &locked, nullptr, 0), S_OK);
      for (int y = 0; y < 4; ++y) {
        // Pitch is counted in bytes and may exceed the 16 that four pixels need, so the row
        // address is computed on a byte pointer before the cast.
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 4; ++x) row[x] = 0xFF000000u | kFaceColours[face];
      }
      textures[face]->UnlockRect(0);
    }
  }
  void TearDown() override {
    // A texture still bound to a stage is kept alive by the device, and its Release below would
    // then not return 0. The device is null if SetUp failed.
    if (device) {
      for (DWORD stage = 0; stage < 2; ++stage) device->SetTexture(stage, nullptr);
    }
    for (IDirect3DTexture8*& texture : textures) {
      if (texture) {
        EXPECT_EQ(texture->Release(), 0u);
      }
      texture = nullptr;
    }
    // Has to come last: a living texture holds a reference on the device, which the base class
    // would report as a leak.
    RealDeviceTest::TearDown();
  }
  IDirect3DTexture8* textures[kSkyCubeFaceCount] = {};
};

TEST_F(SkyOnDevice, EachViewDirectionSeesItsFaceFromInside) {
  HangGuard guard("EachViewDirectionSeesItsFaceFromInside", 60000);
  SkyCube sky;
  ASSERT_EQ(sky.SetSize(1000.0f), S_OK);
  ASSERT_EQ(sky.SetDevice(device), S_OK);
  ASSERT_EQ(sky.SetFaces(textures[0], textures[1], textures[2], textures[3], textures[4], textures[5]), S_OK);

  // The scene's settings: right-handed projection (the camera looks along -z of view space), clockwise culling,
  // depth test off, the texture straight through, lighting off.
  D3DXMATRIX projection;
  // The field of view is 1 radian, less than the quarter turn that a face spans from the centre.
  // At the edge of the picture tan(0.5) is about 0.55 of the way to the face's border, so a
  // straight view shows one face only, even in the corners.
  D3DXMatrixPerspectiveFovRH(&projection, 1.0f, 1.0f, 1.0f, 2000.0f);
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

  const float quarter = 1.5707964f;
  D3DXMATRIX views[6];
  D3DXMatrixIdentity(&views[0]);
  D3DXMatrixRotationY(&views[1], 2.0f * quarter);
  // A view matrix turns the world, not the camera. A turn by -quarter takes the world's -x
  // direction to -z of view space, which is where the camera looks.
  D3DXMatrixRotationY(&views[2], -quarter);
  D3DXMatrixRotationY(&views[3], quarter);
  D3DXMatrixRotationX(&views[4], quarter);
  D3DXMatrixRotationX(&views[5], -quarter);
  const struct {
    const char* what;
    const D3DXMATRIX& view;
    int face;
  } cases[] = {
      {"looking along -z", views[0], 4}, {"looking along +z", views[1], 5}, {"looking along -x", views[2], 0},
      {"looking along +x", views[3], 1}, {"looking down", views[4], 2},     {"looking up", views[5], 3},
  };

  for (const auto& c : cases) {
    device->SetTransform(D3DTS_VIEW, &c.view);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(sky.Render(), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    EXPECT_TRUE(AreaIs(40, 40, 88, 88, kFaceColours[c.face], 8)) << c.what << ": face " << c.face;
    const UINT last = kBackBufferEdge - 1;
    // The literals are unsigned so that all four pairs have the same type; with a plain 0 the
    // list's type could not be deduced.
    for (const auto& corner : {std::make_pair(0u, 0u), std::make_pair(last, 0u), std::make_pair(0u, last),
                               std::make_pair(last, last)}) {
      EXPECT_NE(Pixel(corner.first, corner.second), 0x808080u) << c.what << ": the cube covers every pixel";
    }
  }
}

}  // namespace
