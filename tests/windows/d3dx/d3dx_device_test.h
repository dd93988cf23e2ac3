// A real Direct3D 8 device in a hidden window for the d3dx suite, with reads of the back buffer and of the
// executable's own resources.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdint>

// Per test: a hidden 128 x 128 window, the Direct3D object and a windowed HAL device with a lockable back buffer
// of the desktop's format and an automatic D16 depth buffer. TearDown checks that the test left no reference on
// the device.
class D3dxDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kBackBufferEdge = 128;

  void SetUp() override;
  void TearDown() override;

  // The back buffer's pixel at (x, y) as 0x00RRGGBB (the desktop is 32-bit under the test display).
  std::uint32_t Pixel(UINT x, UINT y);
  // True when every pixel of [x0, x1) x [y0, y1) is within tolerance of rgb in each channel.
  ::testing::AssertionResult AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb, int tolerance);
  // Draws a screen-space rectangle (pixel edges x0..x1, y0..y1) with texture coordinates u0..u1, v0..v1 on stage 0.
  void DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);

  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
};

// A resource of this test executable (the saver's resources are linked in); false when missing.
bool FindOwnResource(const char* type, unsigned id, const void** data, DWORD* size);

// The reference count of a COM object right now.
ULONG ReferenceCount(IUnknown* object);

// |a - b| <= tolerance in each of red, green and blue.
bool ColorsClose(std::uint32_t a, std::uint32_t b, int tolerance);
