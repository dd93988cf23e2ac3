// The Direct3D conventions of the display's matrices, turned into what the OpenGL renderer hands its shaders.
#include "gl/gl_conventions.h"

namespace {

constexpr float kPixelCentreShift = 63.0f / 64.0f;  // of half a pixel, in units of 2 / size in clip space

}  // namespace

D3DXMATRIX GlClipProjection(const D3DXMATRIX& projection, unsigned targetWidth, unsigned targetHeight, bool flipY) {
  // Row-vector transforms of clip coordinates. Half a pixel right and down: x += w / width, y -= w / height.
  const float dx = kPixelCentreShift / static_cast<float>(targetWidth > 0 ? targetWidth : 1);
  const float dy = -kPixelCentreShift / static_cast<float>(targetHeight > 0 ? targetHeight : 1);
  const D3DXMATRIX pixelCentres(1.0f, 0.0f, 0.0f, 0.0f,  //
                                0.0f, 1.0f, 0.0f, 0.0f,  //
                                0.0f, 0.0f, 1.0f, 0.0f,  //
                                dx, dy, 0.0f, 1.0f);
  // x' = x, y' = +-y, z' = 2z - w, w' = w.
  const D3DXMATRIX toGl(1.0f, 0.0f, 0.0f, 0.0f,                   //
                        0.0f, flipY ? -1.0f : 1.0f, 0.0f, 0.0f,  //
                        0.0f, 0.0f, 2.0f, 0.0f,                   //
                        0.0f, 0.0f, -1.0f, 1.0f);
  D3DXMATRIX shifted;
  D3DXMatrixMultiply(&shifted, &projection, &pixelCentres);
  D3DXMATRIX result;
  D3DXMatrixMultiply(&result, &shifted, &toGl);
  return result;
}
