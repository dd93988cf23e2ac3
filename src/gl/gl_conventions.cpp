// The Direct3D conventions of the display's matrices, turned into what the OpenGL renderer hands its shaders.
#include "gl/gl_conventions.h"

D3DXMATRIX GlClipProjection(const D3DXMATRIX& projection, bool flipY) {
  // Row-vector transform of clip coordinates: x' = x, y' = +-y, z' = 2z - w, w' = w.
  const D3DXMATRIX toGl(1.0f, 0.0f, 0.0f, 0.0f,                   //
                        0.0f, flipY ? -1.0f : 1.0f, 0.0f, 0.0f,  //
                        0.0f, 0.0f, 2.0f, 0.0f,                   //
                        0.0f, 0.0f, -1.0f, 1.0f);
  D3DXMATRIX result;
  D3DXMatrixMultiply(&result, &projection, &toGl);
  return result;
}
