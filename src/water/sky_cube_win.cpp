// The sky cube's draw: six strips of four vertices from memory, each with its face texture on stage 0.
#include <windows.h>
#include <d3d8.h>

#include "water/sky_cube.h"

HRESULT SkyCube::Render() {
  if (!device) return D3DERR_INVALIDCALL;
  // The caller sets the view without translation, the stage 0 colour operation and the depth test; results of the
  // draws are ignored, as a missing face only leaves a black patch for one frame.
  device->SetVertexShader(kSkyVertexFormat);
  for (int face = 0; face < kSkyCubeFaceCount; ++face) {
    SkyVertex vertices[kSkyFaceVertexCount];
    BuildSkyFace(face, size, vertices);
    device->SetTexture(0, faceTextures[face]);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(SkyVertex));
  }
  return S_OK;
}
