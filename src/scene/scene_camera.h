// The fixed camera of the display: where it stands, its screen projection and the views of the reflection cube.
#pragma once

#include "d3dx/d3dx_math.h"

constexpr float kCameraPitch = 0.25132742f;  // radians (14.4 degrees) above the horizon, looking along -z
constexpr float kEyeHeight = 5.0f;           // world units above the water plane y = 0
constexpr float kFieldOfView = 1.3089969f;   // vertical, radians (75 degrees)
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 2000.0f;
constexpr unsigned kCubeFaceCount = 6;

// Camera-to-world transform: the pitch about x with the eye at (0, 5, 0) in the fourth row.
D3DXMATRIX SceneCameraMatrix();

// The matrix with the x, y and z of its fourth row set to 0: its rotation only.
D3DXMATRIX WithoutTranslation(const D3DXMATRIX& matrix);

// Right-handed perspective of the screen for a back buffer of width x height pixels (aspect width / height).
D3DXMATRIX ScreenProjection(unsigned width, unsigned height);

// Left-handed look-at from the origin for cube face 0..5 (+x, -x, +y, -y, +z, -z), the cube-map face order.
D3DXMATRIX CubeFaceLookAt(unsigned face);

// The view of one reflection face: the rotation of the main view, then that face's look-at.
D3DXMATRIX ReflectionFaceView(const D3DXMATRIX& viewMatrix, unsigned face);

// The water's reflection look-up ("matBK"): the camera's rotation, then z negated, turning camera-space reflection
// vectors into the orientation the reflection cube was drawn in.
D3DXMATRIX ReflectionLookup(const D3DXMATRIX& cameraMatrix);
