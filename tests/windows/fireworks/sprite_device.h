// A real Direct3D 8 device in a hidden window for the particle drawing tests, with a sprite texture and read-back.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdint>

// Per test: a hidden 128 x 128 window, a windowed HAL device with a lockable back buffer, an all-white 8 x 8
// sprite texture, identity world and view, and a 90-degree perspective projection (near 0.5, far 100), so that a
// particle at (0, 0, 2) lies at the centre of the picture. TearDown checks that no reference is left behind.
class SpriteDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kEdge = 128;

  void SetUp() override;
  void TearDown() override;

  // Clears the back buffer to rgb and opens the scene.
  void BeginFrame(std::uint32_t rgb);
  void EndFrame();
  // True when every pixel of [x0, x1) x [y0, y1) is within tolerance of rgb in each channel.
  ::testing::AssertionResult AreaIs(UINT x0, UINT y0, UINT x1, UINT y1, std::uint32_t rgb, int tolerance);
  ULONG DeviceRefs();

  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* whiteTexture = nullptr;
};
