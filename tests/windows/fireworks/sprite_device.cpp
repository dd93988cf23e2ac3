// A real Direct3D 8 device in a hidden window for the particle drawing tests, with a sprite texture and read-back.
#include "sprite_device.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kWindowClass[] = "LumiflareSpriteTestWindow";

ATOM RegisterTestClass() {
  static ATOM atom = 0;
  if (!atom) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    atom = RegisterClassA(&windowClass);
  }
  return atom;
}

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

void SpriteDeviceTest::SetUp() {
  ASSERT_NE(RegisterTestClass(), 0) << "window class";
  window = CreateWindowA(kWindowClass, "sprite test", WS_OVERLAPPEDWINDOW, 0, 0, kEdge, kEdge, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr) << "Direct3DCreate8";
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = kEdge;
  parameters.BackBufferHeight = kEdge;
  parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                              &parameters, &device),
            S_OK);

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
  if (device) {
    device->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(device->Release(), 0u) << "the test left references on the device";
    device = nullptr;
  }
  if (d3d) {
    EXPECT_EQ(d3d->Release(), 0u);
    d3d = nullptr;
  }
  if (window) DestroyWindow(window);
  window = nullptr;
}

void SpriteDeviceTest::BeginFrame(std::uint32_t rgb) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | rgb, 1.0f, 0), S_OK);
  ASSERT_EQ(device->BeginScene(), S_OK);
}

void SpriteDeviceTest::EndFrame() { ASSERT_EQ(device->EndScene(), S_OK); }

ULONG SpriteDeviceTest::DeviceRefs() {
  device->AddRef();
  return device->Release();
}

::testing::AssertionResult SpriteDeviceTest::AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb,
                                                    int tolerance) {
  IDirect3DSurface8* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    return ::testing::AssertionFailure() << "no back buffer";
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    back->Release();
    return ::testing::AssertionFailure() << "back buffer not lockable";
  }
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (UINT y = y0; y < y1 && result; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
    for (UINT x = x0; x < x1; ++x) {
      const std::uint32_t got = row[x] & 0x00FFFFFFu;
      bool close = true;
      for (int shift = 0; shift < 24; shift += 8) {
        const int difference = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
        close = close && std::abs(difference) <= tolerance;
      }
      if (!close) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%u, %u) is 0x%06lx, expected 0x%06lx", x, y,
                      static_cast<unsigned long>(got), static_cast<unsigned long>(rgb));
        result = ::testing::AssertionFailure() << text;
        break;
      }
    }
  }
  back->UnlockRect();
  back->Release();
  return result;
}
