// The emitter's vertex buffer on the Direct3D device: created by Create, released at device loss.
#include <windows.h>
#include <d3d8.h>

#include "fireworks/emitter.h"
#include "fireworks/particle_vertex.h"

namespace {
// Rebuilt with a discarding lock on every draw, read only as points.
constexpr DWORD kVertexBufferUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC;  // 0x248
}  // namespace

HRESULT Emitter::CreateVertexBuffer() {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  return device->CreateVertexBuffer(particleCount * sizeof(ParticleVertex), kVertexBufferUsage, kParticleVertexFormat,
                                    D3DPOOL_DEFAULT, &vertexBuffer);
}

HRESULT Emitter::ReleaseVertexBuffer() {
  if (vertexBuffer != nullptr) {
    vertexBuffer->Release();
    vertexBuffer = nullptr;
  }
  return S_OK;
}
