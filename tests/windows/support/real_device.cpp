// Wine's real Direct3D 8 device in a window on the test display, with reads of its back buffer.
#include "support/real_device.h"

#include <cstdio>

namespace {

const char kWindowClass[] = "LumiflareTestDeviceWindow";

// The static atom makes the registration happen once per process, since a second RegisterClassA
// for the same name would fail. A failed attempt leaves it 0, so the next Open tries again.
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

std::string HresultText(const char* call, HRESULT hr) {
  char text[64];
  std::snprintf(text, sizeof text, "%s failed: 0x%08lx", call, static_cast<unsigned long>(hr));
  return text;
}

// One pixel of a locked row as 0x00RRGGBB.
std::uint32_t RgbOf(const BYTE* row, UINT x, D3DFORMAT format) {
  if (format == D3DFMT_R5G6B5) {
    const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(row)[x];
    // Scales 5 and 6 bits up to 0..255 with truncation: red 31 gives 255, red 16 gives 4080 / 31 =
    // 131. Colours read from such a buffer are therefore slightly off the drawn ones, and
    // comparisons need a tolerance.
    return (((p >> 11) & 31u) * 255 / 31) << 16 | (((p >> 5) & 63u) * 255 / 63) << 8 | ((p & 31u) * 255 / 31);
  }
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0x00FFFFFFu;
}

}  // namespace

bool RealDevice::Open(const RealDeviceSetup& setup) {
  // Reopening drops the earlier window and device first. When a later step fails, what was made so
  // far stays in the members until Close or the destructor releases it.
  Close();
  failure.clear();
  if (!RegisterTestClass()) {
    failure = "RegisterClassA failed";
    return false;
  }
  RECT rect{0, 0, static_cast<LONG>(setup.width), static_cast<LONG>(setup.height)};
  // Grows the wanted client area to the outer window size, as CreateWindowA takes the latter.
  // Without it the client area would be smaller than the back buffer.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  window = CreateWindowA(kWindowClass, "Lumiflare test device", WS_OVERLAPPEDWINDOW | (setup.visible ? WS_VISIBLE : 0),
                         0, 0, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) {
    failure = "CreateWindowA failed";
    return false;
  }
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d == nullptr) {
    failure = "Direct3DCreate8 failed";
    return false;
  }
  backBufferFormat = setup.backBufferFormat;
  // A Direct3D 8 device needs a concrete back buffer format, so the unknown value is replaced by
  // the desktop's before CreateDevice sees it.
  if (backBufferFormat == D3DFMT_UNKNOWN) {
    D3DDISPLAYMODE desktop{};
    const HRESULT hr = d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
    if (FAILED(hr)) {
      failure = HresultText("GetAdapterDisplayMode", hr);
      return false;
    }
    backBufferFormat = desktop.Format;
  }
  presentParameters = D3DPRESENT_PARAMETERS{};
  presentParameters.BackBufferWidth = setup.width;
  presentParameters.BackBufferHeight = setup.height;
  presentParameters.BackBufferFormat = backBufferFormat;
  presentParameters.BackBufferCount = 1;
  presentParameters.SwapEffect = setup.swapEffect;
  presentParameters.hDeviceWindow = window;
  presentParameters.Windowed = TRUE;
  presentParameters.EnableAutoDepthStencil = setup.depthBuffer ? TRUE : FALSE;
  presentParameters.AutoDepthStencilFormat = setup.depthBuffer ? D3DFMT_D16 : D3DFMT_UNKNOWN;
  // This flag is what permits the LockRect in ReadBackBuffer.
  presentParameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  const HRESULT created = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParameters, &device);
  if (FAILED(created)) {
    device = nullptr;
    char format[32];
    std::snprintf(format, sizeof format, ", format %d", static_cast<int>(backBufferFormat));
    failure = HresultText("CreateDevice", created) + format;
    return false;
  }
  IDirect3DSurface8* backBuffer = nullptr;
  if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer->GetDesc(&backBufferDesc);
    // GetBackBuffer added a reference; keeping it would show up as a leak in the counts
    // ReleaseDevice returns.
    backBuffer->Release();
  }
  return true;
}

ULONG RealDevice::ReleaseDevice() {
  if (device == nullptr) return 0;
  const ULONG left = device->Release();
  device = nullptr;
  return left;
}

ULONG RealDevice::ReleaseDirect3D() {
  if (d3d == nullptr) return 0;
  const ULONG left = d3d->Release();
  d3d = nullptr;
  return left;
}

// The order runs from user to used: the device draws into the window and holds a reference on the
// Direct3D object, so it goes first and the window last.
void RealDevice::Close() {
  ReleaseDevice();
  ReleaseDirect3D();
  if (window != nullptr) DestroyWindow(window);
  window = nullptr;
}

ULONG RealDevice::DeviceRefs() const {
  device->AddRef();
  return device->Release();
}

Picture RealDevice::ReadBackBuffer() const {
  Picture picture;
  IDirect3DSurface8* backBuffer = nullptr;
  if (device == nullptr || FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return picture;
  // The size and format come from the surface itself rather than from backBufferDesc, so the read
  // still fits after a Reset has changed them.
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    picture.width = desc.Width;
    picture.height = desc.Height;
    picture.pixels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are Pitch bytes apart, which may be more than the width times the pixel size.
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      for (UINT x = 0; x < desc.Width; ++x)
        picture.pixels[static_cast<std::size_t>(y) * desc.Width + x] = RgbOf(row, x, desc.Format);
    }
    backBuffer->UnlockRect();
  }
  backBuffer->Release();
  return picture;
}

// Copies the whole back buffer for one pixel, so AreaIs is the cheaper choice for many. An
// unreadable buffer gives a 0 x 0 picture, which the range check turns into 0xDEADBEEF; its
// non-zero top byte keeps it apart from a real 0x00RRGGBB colour.
std::uint32_t RealDevice::Pixel(UINT x, UINT y) const {
  const Picture picture = ReadBackBuffer();
  if (x >= picture.width || y >= picture.height) return 0xDEADBEEF;
  return picture.At(x, y);
}

::testing::AssertionResult RealDevice::AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb,
                                              int tolerance) const {
  const Picture picture = ReadBackBuffer();
  if (picture.Empty()) return ::testing::AssertionFailure() << "back buffer not readable";
  // x1 and y1 are exclusive, so they may equal the picture's size. An area with x0 >= x1 or y0 >=
  // y1 has no pixels and succeeds.
  if (x1 > picture.width || y1 > picture.height) {
    return ::testing::AssertionFailure() << "area reaches past the " << picture.width << " x " << picture.height
                                         << " back buffer";
  }
  for (UINT y = y0; y < y1; ++y) {
    for (UINT x = x0; x < x1; ++x) {
      const std::uint32_t got = picture.At(x, y);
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

void RealDeviceTest::SetUp() { ASSERT_TRUE(Open(setup)) << failure; }

void RealDeviceTest::TearDown() {
  // The device must go first: it holds a reference on the Direct3D object, which would make the
  // second count non-zero.
  if (device != nullptr) {
    EXPECT_EQ(ReleaseDevice(), 0u) << "the test left references on the device";
  }
  if (d3d != nullptr) {
    EXPECT_EQ(ReleaseDirect3D(), 0u) << "the test left references on Direct3D";
  }
  Close();
}
