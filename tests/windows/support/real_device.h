// Wine's real Direct3D 8 device in a window on the test display, with reads of its back buffer, for the device
// tests of every suite.
//
//   RealDevice real{RealDeviceSetup{}};          // hidden 128 x 128 client area, desktop format, D16 depth
//   ASSERT_TRUE(real.Ready()) << real.failure;
//   ... draw on real.device ...; real.AreaIs(4, 4, 60, 60, 0xFF0000, 8); real.ReadBackBuffer().SavePng("a.png");
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/picture.h"

// What kind of window and device to make.
struct RealDeviceSetup {
  UINT width = 128;  // client area and back buffer, pixels
  UINT height = 128;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;  // D3DFMT_UNKNOWN: the desktop's format
  // An automatic D16 depth buffer; note that with one the device starts with depth testing on.
  bool depthBuffer = true;
  bool visible = false;  // hidden windows are enough for reads of the back buffer; Present needs a visible one
  D3DSWAPEFFECT swapEffect = D3DSWAPEFFECT_DISCARD;
};

// A window, the Direct3D object and a windowed HAL device (software vertex processing, lockable back buffer).
class RealDevice {
 public:
  RealDevice() = default;
  explicit RealDevice(const RealDeviceSetup& setup) { Open(setup); }
  ~RealDevice() { Close(); }
  RealDevice(const RealDevice&) = delete;
  RealDevice& operator=(const RealDevice&) = delete;

  // Creates the window, the Direct3D object and the device; false, with the reason in failure, when one fails.
  bool Open(const RealDeviceSetup& setup);
  bool Ready() const { return device != nullptr; }
  // Drops this object's reference on the device (or on Direct3D) and returns the references still held by others
  // (0 when nothing else holds it); 0 when there is none.
  ULONG ReleaseDevice();
  ULONG ReleaseDirect3D();
  // Releases whatever is left without checking and destroys the window.
  void Close();

  // The device's reference count right now (AddRef then Release).
  ULONG DeviceRefs() const;
  // The back buffer as 0x00RRGGBB (32-bit and R5G6B5 formats); empty when it cannot be locked.
  Picture ReadBackBuffer() const;
  // The back buffer's pixel at (x, y) as 0x00RRGGBB; 0xDEADBEEF when it cannot be read.
  std::uint32_t Pixel(UINT x, UINT y) const;
  // True when every pixel of [x0, x1) x [y0, y1) is within tolerance of rgb in each channel.
  ::testing::AssertionResult AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb, int tolerance) const;

  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS presentParameters{};  // as the device was created (a Reset may reuse them)
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  D3DSURFACE_DESC backBufferDesc{};
  std::string failure;  // what went wrong when not Ready
};

// Per test: a real device of the fixture's setup (derived fixtures adjust it in their constructors). SetUp fails
// the test when the device cannot be made; TearDown checks that the test left no reference on the device or on
// the Direct3D object.
class RealDeviceTest : public ::testing::Test, protected RealDevice {
 protected:
  static constexpr UINT kBackBufferEdge = 128;

  void SetUp() override;
  void TearDown() override;

  RealDeviceSetup setup;
};
