// The d3dx suite's device fixture (the shared real device and a textured screen rectangle) and reads of the
// executable's own resources.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include "support/picture.h"
#include "support/real_device.h"

// Per test: a hidden 128 x 128 window and a windowed HAL device with a lockable back buffer of the desktop's format
// and an automatic D16 depth buffer. TearDown checks that the test left no reference on the device.
class D3dxDeviceTest : public RealDeviceTest {
 protected:
  // Draws a screen-space rectangle (pixel edges x0..x1, y0..y1) with texture coordinates u0..u1, v0..v1 on stage 0.
  void DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
};

// A resource of this test executable (the saver's resources are linked in); false when missing.
bool FindOwnResource(const char* type, unsigned id, const void** data, DWORD* size);

// The reference count of a COM object right now.
ULONG ReferenceCount(IUnknown* object);

