// The sky cube's faces as data, and its members (the draw is in sky_cube_win.cpp).
#include "water/sky_cube.h"

namespace {

// Texture coordinates stop 1/1024 short of every texture edge.
constexpr float kNearEdge = 0.0009765625f;
constexpr float kFarEdge = 0.9990234375f;

// Corner of a face as signs of +-h on each axis; strip order. The first triangle of each face winds so that its
// geometric normal, (v2 - v1) x (v3 - v1), points into the cube.
struct SkyCorner {
  signed char x, y, z;
};

const SkyCorner kSkyFaces[kSkyCubeFaceCount][kSkyFaceVertexCount] = {
    {{-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}},  // 0: x = -h
    {{1, 1, -1}, {1, -1, -1}, {1, 1, 1}, {1, -1, 1}},      // 1: x = +h
    {{1, -1, -1}, {-1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},  // 2: y = -h
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, 1}, {1, 1, -1}},      // 3: y = +h
    {{-1, 1, -1}, {-1, -1, -1}, {1, 1, -1}, {1, -1, -1}},  // 4: z = -h
    {{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}, {-1, -1, 1}},      // 5: z = +h
};

// The same for every face: (near, near), (near, far), (far, near), (far, far).
const float kSkyFaceUv[kSkyFaceVertexCount][2] = {
    {kNearEdge, kNearEdge}, {kNearEdge, kFarEdge}, {kFarEdge, kNearEdge}, {kFarEdge, kFarEdge}};

}  // namespace

void BuildSkyFace(int face, float size, SkyVertex vertices[kSkyFaceVertexCount]) {
  const float h = size * 0.5f;
  const int row = (face >= 0 && face < kSkyCubeFaceCount) ? face : 0;
  for (int i = 0; i < kSkyFaceVertexCount; ++i) {
    const SkyCorner& corner = kSkyFaces[row][i];
    vertices[i] = SkyVertex{corner.x * h, corner.y * h, corner.z * h, kSkyFaceUv[i][0], kSkyFaceUv[i][1]};
  }
}

SkyCube::SkyCube() : size(1.0f), device(nullptr), faceTextures{} {}

HRESULT SkyCube::SetSize(float newSize) {
  size = newSize;
  return S_OK;
}

HRESULT SkyCube::SetDevice(IDirect3DDevice8* newDevice) {
  device = newDevice;
  return S_OK;
}

HRESULT SkyCube::SetFaces(IDirect3DTexture8* face0, IDirect3DTexture8* face1, IDirect3DTexture8* face2,
                          IDirect3DTexture8* face3, IDirect3DTexture8* face4, IDirect3DTexture8* face5) {
  IDirect3DTexture8* const faces[kSkyCubeFaceCount] = {face0, face1, face2, face3, face4, face5};
  for (int i = 0; i < kSkyCubeFaceCount; ++i) faceTextures[i] = faces[i];
  return S_OK;
}
