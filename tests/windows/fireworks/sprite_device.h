// The particle drawing tests' device fixture: the shared real device with a sprite texture and a camera.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <cstdint>

#include "support/real_device.h"

// Per test: a hidden 128 x 128 window, a windowed HAL device with a lockable X8R8G8B8 back buffer and no depth
// buffer, an all-white 8 x 8 sprite texture, identity world and view, and a 90-degree perspective projection
// (near 0.5, far 100), so that a particle at (0, 0, 2) lies at the centre of the picture. TearDown checks that no
// reference is left behind.
class SpriteDeviceTest : public RealDeviceTest {
 protected:
  SpriteDeviceTest();
  void SetUp() override;
  void TearDown() override;

  // Clears the back buffer to rgb and opens the scene.
  void BeginFrame(std::uint32_t rgb);
  void EndFrame();

  IDirect3DTexture8* whiteTexture = nullptr;
};
