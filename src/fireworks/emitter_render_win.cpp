// Drawing of an emitter's particles as additive, textured point sprites.
#include <windows.h>
#include <d3d8.h>

#include <cstring>

#include "fireworks/emitter.h"
#include "fireworks/particle_vertex.h"
#include "fireworks/sprite_size.h"

namespace {

// Render states take floats as their 32-bit patterns.
DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct RenderStateValue {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Point size 0.8 scaled by the distance De as sqrt(1 / (1 + 0.1 x De^2)) of the viewport height; a sprite 40 units
// away is about a sixteenth of the viewport high.
const RenderStateValue kDrawStates[] = {
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_ONE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_POINTSPRITEENABLE, TRUE},
    {D3DRS_POINTSCALEENABLE, TRUE},
    {D3DRS_POINTSIZE, FloatBits(kSpritePointSize)},
    {D3DRS_POINTSIZE_MIN, FloatBits(kSpritePointSizeMin)},
    {D3DRS_POINTSCALE_A, FloatBits(kSpriteScaleA)},
    {D3DRS_POINTSCALE_B, FloatBits(kSpriteScaleB)},
    {D3DRS_POINTSCALE_C, FloatBits(kSpriteScaleC)},
};

// The states most disruptive to what is drawn next are switched back after the draw; the rest stay as set.
const RenderStateValue kRestoredStates[] = {
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
};

struct StageStateValue {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

const StageStateValue kFilterStates[] = {
    {0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
};

// With a texture: texture colour x particle colour, the particle's alpha alone.
const StageStateValue kTexturedStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

template <std::size_t N>
void SetRenderStates(IDirect3DDevice8* device, const RenderStateValue (&states)[N]) {
  for (const RenderStateValue& entry : states) device->SetRenderState(entry.state, entry.value);
}

template <std::size_t N>
void SetStageStates(IDirect3DDevice8* device, const StageStateValue (&states)[N]) {
  for (const StageStateValue& entry : states) device->SetTextureStageState(entry.stage, entry.state, entry.value);
}

}  // namespace

HRESULT Emitter::Render() {
  // Without a device, a buffer or particles there is nothing this emitter can draw.
  if (device == nullptr || vertexBuffer == nullptr || particles == nullptr) return S_OK;

  SetRenderStates(device, kDrawStates);
  SetStageStates(device, kFilterStates);

  BYTE* vertexBytes = nullptr;
  const UINT bufferBytes = particleCount * sizeof(ParticleVertex);
  const HRESULT lockResult = vertexBuffer->Lock(0, bufferBytes, &vertexBytes, D3DLOCK_DISCARD);
  const bool filled = SUCCEEDED(lockResult) && vertexBytes != nullptr;
  if (filled) {
    WriteParticleVertices(particles, particleCount, reinterpret_cast<ParticleVertex*>(vertexBytes));
    vertexBuffer->Unlock();
  }

  if (texture != nullptr) {
    device->SetTexture(0, texture);
    SetStageStates(device, kTexturedStates);
  } else {
    device->SetTexture(0, nullptr);
  }

  device->SetStreamSource(0, vertexBuffer, sizeof(ParticleVertex));
  device->SetVertexShader(kParticleVertexFormat);
  // A buffer that could not be locked holds stale or undefined vertices: this emitter draws nothing this time.
  if (filled) {
    device->DrawPrimitive(D3DPT_POINTLIST, 0, DrawnPointCount(burst, particleCount));
  }

  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  SetRenderStates(device, kRestoredStates);
  return S_OK;
}
