// The device states of the water effect's technique T1, for the effect's tests on Wine's device and on the fake:
// values set before Begin (each differing from what a pass sets) and what each pass leaves.
#pragma once

#include <windows.h>
#include <d3d8.h>

// Where the value of one device state comes from, for the tables below.
enum StateKind { RENDER, STAGE, SHADER };

// One row of a state table. WriteState picks the device call from kind and does not read name,
// which is a label for people.
struct StateValue {
  const char* name;
  StateKind kind;
  // Holds a D3DRENDERSTATETYPE for RENDER or a D3DTEXTURESTAGESTATETYPE for STAGE, as a plain
  // DWORD so that one table can mix both. The two enums overlap: 19 is D3DRS_SRCBLEND in one and
  // D3DTSS_MIPMAPLODBIAS in the other, so the number means nothing without kind. SHADER rows leave
  // it 0.
  DWORD state;
  // Used by STAGE rows; the other kinds put 0 here.
  DWORD stage;
  DWORD value;
};

// The results of the device calls are dropped, so a caller that must know whether a value was
// taken has to read it back.
inline void WriteState(IDirect3DDevice8* device, const StateValue& s) {
  switch (s.kind) {
    case RENDER:
      device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.value);
      break;
    case STAGE:
      device->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), s.value);
      break;
    case SHADER:
      // In Direct3D 8 this one call takes either a vertex format code or a shader handle; the
      // tables here hold format codes.
      device->SetVertexShader(s.value);
      break;
  }
}

// Values before Begin, each differing from what any pass sets.
inline const StateValue kBefore[] = {
    {"vertex format", SHADER, 0, 0, D3DFVF_XYZ},
    {"source blend", RENDER, D3DRS_SRCBLEND, 0, D3DBLEND_SRCALPHA},
    {"destination blend", RENDER, D3DRS_DESTBLEND, 0, D3DBLEND_ONE},
    {"specular", RENDER, D3DRS_SPECULARENABLE, 0, FALSE},
    {"blending", RENDER, D3DRS_ALPHABLENDENABLE, 0, FALSE},
    {"lighting", RENDER, D3DRS_LIGHTING, 0, FALSE},
    {"stage 0 colour op", STAGE, D3DTSS_COLOROP, 0, D3DTOP_MODULATE},
    {"stage 0 colour arg 1", STAGE, D3DTSS_COLORARG1, 0, D3DTA_CURRENT},
    {"stage 0 colour arg 2", STAGE, D3DTSS_COLORARG2, 0, D3DTA_TFACTOR},
    {"stage 0 alpha op", STAGE, D3DTSS_ALPHAOP, 0, D3DTOP_MODULATE},
    {"stage 0 alpha arg 2", STAGE, D3DTSS_ALPHAARG2, 0, D3DTA_CURRENT},
    {"stage 0 mip filter", STAGE, D3DTSS_MIPFILTER, 0, D3DTEXF_NONE},
    {"stage 0 min filter", STAGE, D3DTSS_MINFILTER, 0, D3DTEXF_POINT},
    {"stage 0 mag filter", STAGE, D3DTSS_MAGFILTER, 0, D3DTEXF_POINT},
    {"stage 0 transform flags", STAGE, D3DTSS_TEXTURETRANSFORMFLAGS, 0, D3DTTFF_DISABLE},
    {"stage 0 coordinate index", STAGE, D3DTSS_TEXCOORDINDEX, 0, 1},
    {"stage 1 colour op", STAGE, D3DTSS_COLOROP, 1, D3DTOP_SELECTARG1},
    {"stage 1 alpha op", STAGE, D3DTSS_ALPHAOP, 1, D3DTOP_SELECTARG1},
};

// What the device should hold after P0 runs on top of kBefore. Five states of kBefore have no row
// here: both blend factors, specular, and stage 0's second colour and alpha arguments.
inline const StateValue kPass0[] = {
    {"vertex format", SHADER, 0, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1},
    {"stage 0 alpha op", STAGE, D3DTSS_ALPHAOP, 0, D3DTOP_DISABLE},
    {"stage 0 colour op", STAGE, D3DTSS_COLOROP, 0, D3DTOP_SELECTARG1},
    {"stage 0 colour arg 1", STAGE, D3DTSS_COLORARG1, 0, D3DTA_TEXTURE},
    {"stage 0 mip filter", STAGE, D3DTSS_MIPFILTER, 0, D3DTEXF_POINT},
    {"stage 0 min filter", STAGE, D3DTSS_MINFILTER, 0, D3DTEXF_LINEAR},
    {"stage 0 mag filter", STAGE, D3DTSS_MAGFILTER, 0, D3DTEXF_LINEAR},
    {"stage 0 transform flags", STAGE, D3DTSS_TEXTURETRANSFORMFLAGS, 0, D3DTTFF_COUNT2},
    {"stage 1 colour op", STAGE, D3DTSS_COLOROP, 1, D3DTOP_DISABLE},
    {"stage 1 alpha op", STAGE, D3DTSS_ALPHAOP, 1, D3DTOP_DISABLE},
    // Not set by P0: still as before.
    {"blending", RENDER, D3DRS_ALPHABLENDENABLE, 0, FALSE},
    {"lighting", RENDER, D3DRS_LIGHTING, 0, FALSE},
    {"stage 0 coordinate index", STAGE, D3DTSS_TEXCOORDINDEX, 0, 1},
};

// What the device should hold after P0 and then P1, with a row for each of the 18 states in
// kBefore. The blend factors give source + destination * (1 - source alpha): a source alpha of
// 0.25 keeps 75% of what P0 drew. COUNT3 goes with the reflection vector, which has three
// components where P0 used two.
inline const StateValue kPass1[] = {
    {"vertex format (from P0)", SHADER, 0, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1},
    {"source blend", RENDER, D3DRS_SRCBLEND, 0, D3DBLEND_ONE},
    {"destination blend", RENDER, D3DRS_DESTBLEND, 0, D3DBLEND_INVSRCALPHA},
    {"specular", RENDER, D3DRS_SPECULARENABLE, 0, TRUE},
    {"blending", RENDER, D3DRS_ALPHABLENDENABLE, 0, TRUE},
    {"lighting", RENDER, D3DRS_LIGHTING, 0, TRUE},
    {"stage 0 alpha op", STAGE, D3DTSS_ALPHAOP, 0, D3DTOP_SELECTARG2},
    {"stage 0 alpha arg 2", STAGE, D3DTSS_ALPHAARG2, 0, D3DTA_DIFFUSE},
    {"stage 0 colour op", STAGE, D3DTSS_COLOROP, 0, D3DTOP_BLENDDIFFUSEALPHA},
    {"stage 0 colour arg 1", STAGE, D3DTSS_COLORARG1, 0, D3DTA_TEXTURE},
    {"stage 0 colour arg 2", STAGE, D3DTSS_COLORARG2, 0, D3DTA_DIFFUSE},
    {"stage 0 mip filter", STAGE, D3DTSS_MIPFILTER, 0, D3DTEXF_POINT},
    {"stage 0 min filter", STAGE, D3DTSS_MINFILTER, 0, D3DTEXF_LINEAR},
    {"stage 0 mag filter", STAGE, D3DTSS_MAGFILTER, 0, D3DTEXF_LINEAR},
    {"stage 0 transform flags", STAGE, D3DTSS_TEXTURETRANSFORMFLAGS, 0, D3DTTFF_COUNT3},
    {"stage 0 coordinate index", STAGE, D3DTSS_TEXCOORDINDEX, 0, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
    {"stage 1 colour op", STAGE, D3DTSS_COLOROP, 1, D3DTOP_DISABLE},
    {"stage 1 alpha op", STAGE, D3DTSS_ALPHAOP, 1, D3DTOP_DISABLE},
};
