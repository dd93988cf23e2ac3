// Rendering into the six faces of a cube texture (the reflection map). Windows only.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include "d3dx/d3dx_errors.h"

struct D3DXRTE_DESC {
  UINT Size;
  D3DFORMAT Format;
  BOOL DepthStencil;
  D3DFORMAT DepthStencilFormat;
};

// One renderer per device. Between BeginCube and End every Face(f) makes face f (mip level 0) of the cube the render
// target, with the renderer's own depth surface and a viewport covering the face. Drawn with the view
// D3DXMatrixLookAtLH(origin, axis of f, up of f) and a square 90-degree left-handed projection, a face holds exactly
// what a cube-map look-up in that face's directions returns (checked on the device by the Windows tests).
// Ups: +x, -x, +z, -z: (0, 1, 0); +y: (0, 0, -1); -y: (0, 0, 1).
class ID3DXRenderToEnvMap : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DXRTE_DESC* desc) = 0;
  // Keeps the device's render target and depth surface (GetRenderTarget, GetDepthStencilSurface) and its viewport
  // (captured into a state block recorded at the first BeginCube: a pure device refuses GetViewport), then opens
  // the scene (BeginScene). A null cube, one of another size or format than the renderer's, one without
  // D3DUSAGE_RENDERTARGET, or a second BeginCube before End is D3DERR_INVALIDCALL.
  virtual HRESULT STDMETHODCALLTYPE BeginCube(IDirect3DCubeTexture8* cube) = 0;
  // face: a D3DCUBEMAP_FACES value. D3DERR_INVALIDCALL outside BeginCube / End or for an unknown face.
  virtual HRESULT STDMETHODCALLTYPE Face(D3DCUBEMAP_FACES face) = 0;
  // Closes the scene and puts back the render target, depth surface and viewport kept by BeginCube.
  virtual HRESULT STDMETHODCALLTYPE End() = 0;
  // Releases the depth surface (default pool) and deletes the state block before a device reset; OnResetDevice
  // recreates the surface.
  virtual HRESULT STDMETHODCALLTYPE OnLostDevice() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnResetDevice() = 0;
};

typedef ID3DXRenderToEnvMap* LPD3DXRenderToEnvMap;

// size texels per face edge, format of the cube's faces; depthStencil TRUE creates a depth surface of
// depthStencilFormat (D3DFMT_D16 for the reflection map). Device codes are returned unchanged.
HRESULT WINAPI D3DXCreateRenderToEnvMap(IDirect3DDevice8* device, UINT size, D3DFORMAT format, BOOL depthStencil,
                                        D3DFORMAT depthStencilFormat, ID3DXRenderToEnvMap** renderer);
