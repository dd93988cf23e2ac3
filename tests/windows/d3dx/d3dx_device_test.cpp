// The d3dx suite's real device: a hidden window, a windowed HAL device and reads of its back buffer.
#include "d3dx_device_test.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kWindowClass[] = "LumiflareD3dxTestWindow";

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

struct ScreenVertex {
  float x, y, z, rhw;
  float u, v;
};
constexpr DWORD kScreenVertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;

}  // namespace

void D3dxDeviceTest::SetUp() {
  ASSERT_NE(RegisterTestClass(), 0) << "window class";
  window = CreateWindowA(kWindowClass, "d3dx test", WS_OVERLAPPEDWINDOW, 0, 0, kBackBufferEdge, kBackBufferEdge,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr) << "Direct3DCreate8";
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), S_OK);
  backBufferFormat = mode.Format;
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = kBackBufferEdge;
  parameters.BackBufferHeight = kBackBufferEdge;
  parameters.BackBufferFormat = mode.Format;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = D3DFMT_D16;
  parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  const HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
  ASSERT_EQ(hr, S_OK) << "CreateDevice, format " << mode.Format;
}

void D3dxDeviceTest::TearDown() {
  if (device) {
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

std::uint32_t D3dxDeviceTest::Pixel(UINT x, UINT y) {
  IDirect3DSurface8* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return 0xDEADBEEF;
  D3DLOCKED_RECT locked{};
  std::uint32_t value = 0xDEADBEEF;
  if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    value = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] &
            0x00FFFFFFu;
    back->UnlockRect();
  }
  back->Release();
  return value;
}

bool ColorsClose(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

::testing::AssertionResult D3dxDeviceTest::AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb,
                                                 int tolerance) {
  for (UINT y = y0; y < y1; ++y) {
    for (UINT x = x0; x < x1; ++x) {
      const std::uint32_t got = Pixel(x, y);
      if (!ColorsClose(got, rgb, tolerance)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%u, %u) is 0x%06lx, expected 0x%06lx", x, y,
                      static_cast<unsigned long>(got), static_cast<unsigned long>(rgb));
        return ::testing::AssertionFailure() << text;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void D3dxDeviceTest::DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                                      float v1) {
  // Pixel centres sit at integer coordinates: shifting the edges by half a pixel maps texel centres onto them.
  const ScreenVertex strip[4] = {
      {x0 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, u0, v0},
      {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, u1, v0},
      {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, u0, v1},
      {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, u1, v1},
  };
  device->SetVertexShader(kScreenVertexFormat);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(ScreenVertex));
}

bool FindOwnResource(const char* type, unsigned id, const void** data, DWORD* size) {
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return false;
  *size = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  *data = loaded != nullptr ? LockResource(loaded) : nullptr;
  return *data != nullptr && *size != 0;
}

ULONG ReferenceCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}
