// The backdrop: six textured squares forming a cube around the eye, drawn first in every view.
#pragma once

#include <cstdint>

#include "base/result_codes.h"

struct IDirect3DDevice8;
struct IDirect3DTexture8;

constexpr int kSkyCubeFaceCount = 6;  // faces x = -h, x = +h, y = -h, y = +h, z = -h, z = +h
constexpr int kSkyFaceVertexCount = 4;  // one strip of two triangles per face
// Position and one texture coordinate set: D3DFVF_XYZ | D3DFVF_TEX1.
constexpr std::uint32_t kSkyVertexFormat = 0x102;

struct SkyVertex {
  float x, y, z;
  float u, v;
};
static_assert(sizeof(SkyVertex) == 20, "the device reads 20-byte vertices");

// The four strip vertices of face 0..5 of a cube of edge size centred on the origin.
void BuildSkyFace(int face, float size, SkyVertex vertices[kSkyFaceVertexCount]);

class SkyCube {
 public:
  SkyCube();

  HRESULT SetSize(float newSize);  // edge length in world units
  HRESULT SetDevice(IDirect3DDevice8* newDevice);
  // Faces 0 to 5, lent by the scene; they dangle after the scene releases them until the next SetFaces.
  HRESULT SetFaces(IDirect3DTexture8* face0, IDirect3DTexture8* face1, IDirect3DTexture8* face2,
                   IDirect3DTexture8* face3, IDirect3DTexture8* face4, IDirect3DTexture8* face5);
  // Six strips from memory with the caller's view, depth and stage states. Always S_OK.
  HRESULT Render();

  float size;
  IDirect3DDevice8* device;  // borrowed
  IDirect3DTexture8* faceTextures[kSkyCubeFaceCount];  // borrowed
};
