// The particle drawing tests' device fixture: the shared real device with a sprite texture and a camera.
#include "sprite_device.h"

namespace {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Left-handed perspective with a 90-degree field of view and a square aspect.
D3DMATRIX Projection(float zNear, float zFar) {
  D3DMATRIX m{};
  m._11 = 1.0f;
  m._22 = 1.0f;
  m._33 = zFar / (zFar - zNear);
  m._34 = 1.0f;
  m._43 = -zNear * zFar / (zFar - zNear);
  return m;
}

}  // namespace

SpriteDeviceTest::SpriteDeviceTest() {
  setup.backBufferFormat = D3DFMT_X8R8G8B8;
  setup.depthBuffer = false;  // without one the device starts with depth testing off, as the sprites need
}

void SpriteDeviceTest::SetUp() {
  RealDeviceTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &whiteTexture), S_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(whiteTexture->LockRect(0, &locked, nullptr, 0), S_OK);
  for (UINT y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
    for (UINT x = 0; x < 8; ++x) row[x] = 0xFFFFFFFFu;
  }
  whiteTexture->UnlockRect(0);

  const D3DMATRIX identity = Identity();
  const D3DMATRIX projection = Projection(0.5f, 100.0f);
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTransform(D3DTS_VIEW, &identity);
  device->SetTransform(D3DTS_PROJECTION, &projection);
}

void SpriteDeviceTest::TearDown() {
  if (whiteTexture) {
    // The device may still have it bound: unbind, then expect the test's own reference to be the last.
    if (device) device->SetTexture(0, nullptr);
    EXPECT_EQ(whiteTexture->Release(), 0u) << "the emitter took a reference on its texture";
    whiteTexture = nullptr;
  }
  if (device) device->SetStreamSource(0, nullptr, 0);
  RealDeviceTest::TearDown();
}

void SpriteDeviceTest::BeginFrame(std::uint32_t rgb) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | rgb, 1.0f, 0), S_OK);
  ASSERT_EQ(device->BeginScene(), S_OK);
}

void SpriteDeviceTest::EndFrame() { ASSERT_EQ(device->EndScene(), S_OK); }
