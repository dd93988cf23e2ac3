// The fixed camera of the display: where it stands, its screen projection and the views of the reflection cube.
#include "scene/scene_camera.h"

// Builds the display's camera, projection and reflection-cube matrices. Vectors are rows, so
// translation sits in the fourth row and a product applies its left factor first; swapping the
// factors of a multiplication here changes the result.
D3DXMATRIX SceneCameraMatrix() {
  D3DXMATRIX camera;
  D3DXMatrixRotationX(&camera, kCameraPitch);
  camera._42 = kEyeHeight;
  return camera;
}

D3DXMATRIX WithoutTranslation(const D3DXMATRIX& matrix) {
  D3DXMATRIX rotation = matrix;
  rotation._41 = 0.0f;
  rotation._42 = 0.0f;
  rotation._43 = 0.0f;
  return rotation;
}

D3DXMATRIX ScreenProjection(unsigned width, unsigned height) {
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovRH(&projection, kFieldOfView, aspect, kNearPlane, kFarPlane);
  return projection;
}

D3DXMATRIX CubeFaceLookAt(unsigned face) {
  static const struct {
    D3DXVECTOR3 at;
    D3DXVECTOR3 up;
  } kFaces[kCubeFaceCount] = {
      {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
      {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
  };
  const D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
  // The remainder keeps the index inside the table: face 6 gives face 0 again.
  const auto& entry = kFaces[face % kCubeFaceCount];
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &entry.at, &entry.up);
  return view;
}

D3DXMATRIX ReflectionFaceView(const D3DXMATRIX& viewMatrix, unsigned face) {
  // Without the translation, the face is drawn as seen from the origin, turned with the main view.
  const D3DXMATRIX rotation = WithoutTranslation(viewMatrix);
  const D3DXMATRIX lookAt = CubeFaceLookAt(face);
  D3DXMATRIX view;
  D3DXMatrixMultiply(&view, &rotation, &lookAt);
  return view;
}

D3DXMATRIX ReflectionLookup(const D3DXMATRIX& cameraMatrix) {
  const D3DXMATRIX rotation = WithoutTranslation(cameraMatrix);
  D3DXMATRIX flipZ;
  D3DXMatrixScaling(&flipZ, 1.0f, 1.0f, -1.0f);
  D3DXMATRIX lookup;
  // For an unpitched camera, the forward vector (0, 0, -1) becomes (0, 0, 1).
  D3DXMatrixMultiply(&lookup, &rotation, &flipZ);
  return lookup;
}
