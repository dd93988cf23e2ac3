// A real Direct3D 8 device of the test display in a hidden window, for the water suite's device tests.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdint>

// Per test: a hidden 128 x 128 window, the Direct3D object and a windowed HAL device with a lockable back buffer.
// TearDown checks that the test left no reference on the device.
class RealDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kBackBufferEdge = 128;

  void SetUp() override;
  void TearDown() override;

  // The device's reference count right now (AddRef then Release).
  ULONG DeviceRefs();
  // The back buffer's pixel at (x, y) as 0x00RRGGBB; the back buffer must be X8R8G8B8 or A8R8G8B8.
  std::uint32_t Pixel(UINT x, UINT y);
  // True when every pixel of the square [x0, x1) x [y0, y1) is within tolerance of rgb in each channel.
  ::testing::AssertionResult AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb, int tolerance);

  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
};
