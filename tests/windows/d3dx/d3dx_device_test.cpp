// The d3dx suite's device fixture: a textured screen rectangle on the shared real device; the executable's resources.
#include "d3dx_device_test.h"

namespace {

struct ScreenVertex {
  float x, y, z, rhw;
  float u, v;
};
constexpr DWORD kScreenVertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;

}  // namespace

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
