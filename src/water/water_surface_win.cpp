// The water surface on the device: its index and vertex buffers, the step's vertex upload, and the draw.
#include <windows.h>
#include <d3d8.h>

#include "water/water_spiral.h"
#include "water/water_surface.h"

HRESULT WaterSurface::Step(const D3DXVECTOR3& eye) {
  // Without a field or a vertex buffer there is nothing to write into; the scene ignores the result.
  if (!cells || !vertexBuffer) return D3DERR_INVALIDCALL;
  StepVelocities();
  BYTE* data = nullptr;
  const HRESULT hr = vertexBuffer->Lock(0, vertexCount * kWaterVertexSize, &data, 0);
  if (FAILED(hr)) return hr;  // the velocities of this step stay; the heights advance next time
  StepHeights(eye, reinterpret_cast<WaterVertex*>(data));
  vertexBuffer->Unlock();
  return S_OK;
}

HRESULT WaterSurface::CreateBuffers() {
  if (!device) return D3DERR_INVALIDCALL;
  if (!indexBuffer) {
    const UINT length = indexCount * sizeof(std::uint16_t);
    IDirect3DIndexBuffer8* created = nullptr;
    HRESULT hr = device->CreateIndexBuffer(length, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &created);
    if (FAILED(hr)) return hr;
    indexBuffer = created;
    BYTE* data = nullptr;
    hr = indexBuffer->Lock(0, length, &data, 0);
    if (FAILED(hr)) return hr;  // the buffer stays, unfilled, until ReleaseBuffers
    FillWaterSpiral(reinterpret_cast<std::uint16_t*>(data), indexCount, vertexCount);
    indexBuffer->Unlock();
  }
  if (!vertexBuffer) {
    IDirect3DVertexBuffer8* created = nullptr;
    const HRESULT hr = device->CreateVertexBuffer(vertexCount * kWaterVertexSize, D3DUSAGE_DYNAMIC,
                                                  kWaterVertexFormat, D3DPOOL_DEFAULT, &created);
    if (FAILED(hr)) return hr;
    vertexBuffer = created;
  }
  return S_OK;
}

HRESULT WaterSurface::ReleaseBuffers() {
  if (indexBuffer) {
    indexBuffer->Release();
    indexBuffer = nullptr;
  }
  if (vertexBuffer) {
    vertexBuffer->Release();
    vertexBuffer = nullptr;
  }
  return S_OK;
}

HRESULT WaterSurface::Render() {
  if (!device) return D3DERR_INVALIDCALL;
  // No vertex format, texture or state here: the effect's pass sets them.
  HRESULT hr = device->SetStreamSource(0, vertexBuffer, kWaterVertexSize);
  if (FAILED(hr)) return hr;
  hr = device->SetIndices(indexBuffer, 0);
  if (FAILED(hr)) return hr;
  return device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, vertexCount, 0, indexCount - 2);
}
