// The hidden-window real device of the water suite's device tests.
#include "real_device.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kWindowClass[] = "LumiflareWaterTestWindow";

// The class name can be registered just once per process, so the static atom carries the first
// success over to later tests. A failed attempt leaves it 0 and is retried on the next call.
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

}  // namespace

// Each ASSERT returns at the first failure, leaving later members unset. GoogleTest still runs
// TearDown then, which is why that method checks each pointer.
void RealDeviceTest::SetUp() {
  ASSERT_NE(RegisterTestClass(), 0) << "window class";
  // Never shown: the device renders into its own back buffer, which the tests read back.
  window = CreateWindowA(kWindowClass, "water test", WS_OVERLAPPEDWINDOW, 0, 0, kBackBufferEdge, kBackBufferEdge,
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
  // A windowed Direct3D 8 device needs a back buffer in the current display format, so the format
  // is queried rather than chosen.
  parameters.BackBufferFormat = mode.Format;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  // Without this flag LockRect on the back buffer fails, and Pixel and AreaIs depend on it.
  parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  const HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
  ASSERT_EQ(hr, S_OK) << "CreateDevice, format " << mode.Format;
}

void RealDeviceTest::TearDown() {
  if (device) {
    // Release returns the remaining count, so a nonzero value exposes a leaked reference. The
    // device goes first because it holds a reference on d3d.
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

ULONG RealDeviceTest::DeviceRefs() {
  // The count is only readable as a return value; the paired calls leave it unchanged.
  device->AddRef();
  return device->Release();
}

std::uint32_t RealDeviceTest::Pixel(UINT x, UINT y) {
  IDirect3DSurface8* back = nullptr;
  // Read pixels have their top byte cleared, so this failure value can never equal one.
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return 0xDEADBEEF;
  D3DLOCKED_RECT locked{};
  std::uint32_t value = 0xDEADBEEF;
  if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    // Pitch counts bytes, so the row offset is added before the cast to 32-bit pixels. With a
    // pitch of 256, pixel (3, 2) lies at byte 2 * 256 + 3 * 4 = 524.
    value = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] &
            0x00FFFFFFu;
    back->UnlockRect();
  }
  back->Release();
  return value;
}

::testing::AssertionResult RealDeviceTest::AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb,
                                                  int tolerance) {
  // x1 and y1 are exclusive, and an empty rectangle succeeds.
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
    const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                      y * locked.Pitch);
    for (UINT x = x0; x < x1; ++x) {
      const std::uint32_t got = row[x] & 0x00FFFFFFu;
      bool close = true;
      for (int shift = 0; shift < 24; shift += 8) {
        // Channels are compared separately, as signed ints so that a negative difference does not
        // wrap. 0x102030 against 0x122030 differs by 2 in one channel: tolerance 2 accepts it, 1
        // does not.
        close = close && std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) <=
                             tolerance;
      }
      if (!close) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%u, %u) is 0x%06lx, expected 0x%06lx", x, y,
                      static_cast<unsigned long>(got), static_cast<unsigned long>(rgb));
        result = ::testing::AssertionFailure() << text;
        // Leaves the row only; the outer condition then sees the failed result and stops, so the
        // unlock and release below still run.
        break;
      }
    }
  }
  back->UnlockRect();
  back->Release();
  return result;
}
