// The fixed camera: eye and line of sight, the screen projection, the cube-face views and the reflection look-up.
#include "scene/scene_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the fixed camera's matrices partly by their elements and partly by where they send chosen
// directions. Directions go through D3DXVec3TransformNormal, which leaves the translation row out,
// so rotations are compared alone and _41 to _43 are checked separately. Vectors are rows here: in
// a product the left matrix acts first. The reflection tests start from the camera matrix or its
// inverse, the view, and so rest on the first test.
D3DXVECTOR3 Direction(const D3DXMATRIX& m, float x, float y, float z) {
  const D3DXVECTOR3 v(x, y, z);
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

void ExpectNear(const D3DXVECTOR3& actual, float x, float y, float z, const char* what) {
  EXPECT_NEAR(actual.x, x, 1e-6f) << what;
  EXPECT_NEAR(actual.y, y, 1e-6f) << what;
  EXPECT_NEAR(actual.z, z, 1e-6f) << what;
}

// The camera is pitched up by 0.25132742 radians, about 14.4 degrees, so its line of sight is
// about (0, 0.249, -0.969).
TEST(SceneCamera, StandsFiveUnitsAboveTheWaterLookingUpAlongMinusZ) {
  const D3DXMATRIX camera = SceneCameraMatrix();
  EXPECT_EQ(camera._41, 0.0f);
  EXPECT_EQ(camera._42, 5.0f);
  EXPECT_EQ(camera._43, 0.0f);
  // With the right-handed projection the eye looks along its own -z.
  ExpectNear(Direction(camera, 0, 0, -1), 0.0f, std::sin(0.25132742f), -std::cos(0.25132742f), "line of sight");
  D3DXMATRIX view, product;
  D3DXMatrixInverse(&view, nullptr, &camera);
  D3DXMatrixMultiply(&product, &view, &camera);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-6f) << r << c;
}

TEST(SceneCamera, ProjectionOfAWindowTwiceAsWideAsHigh) {
  const D3DXMATRIX p = ScreenProjection(1600, 800);
  // The vertical field of view is 1.3089969 radians, 75 degrees, which makes h about 1.303. At
  // 1600 x 800 the width's scale is half of that, about 0.652.
  const float h = 1.0f / std::tan(1.3089969f / 2.0f);
  EXPECT_NEAR(p._22, h, 1e-6f);
  EXPECT_FLOAT_EQ(p._11, p._22 / 2.0f);
  // The near plane is at 0.1 and the far one at 2000. With _33 and _43, z = -0.1 comes to depth 0
  // and z = -2000 to depth 1 after the division by w = -z.
  EXPECT_FLOAT_EQ(p._33, 2000.0f / (0.1f - 2000.0f));
  EXPECT_FLOAT_EQ(p._34, -1.0f);
  EXPECT_FLOAT_EQ(p._43, 0.1f * 2000.0f / (0.1f - 2000.0f));
  // The sixteen floats are walked as one array, row by row: _43 is element 3 * 4 + 2 = 14.
  const float* e = &p._11;
  const int nonZero[] = {0, 5, 10, 11, 14};  // _11, _22, _33, _34, _43
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    bool listed = false;
    for (int n : nonZero) listed = listed || n == i;
    if (!listed) {
      EXPECT_EQ(e[i], 0.0f) << "element " << i;
    }
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  const D3DXMATRIX square = ScreenProjection(768, 768);
  EXPECT_FLOAT_EQ(square._11, square._22);
}

TEST(SceneCamera, EachCubeFaceLooksAlongItsAxisWithItsUp) {
  // The faces come in the order +x, -x, +y, -y, +z, -z. The two y faces need a z axis as their up,
  // since y is their line of sight. Each view turns its look to +z, unlike the screen's camera,
  // which looks along -z.
  const struct {
    float look[3];
    float up[3];
  } faces[6] = {{{1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
                {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}};
  for (unsigned face = 0; face < 6; ++face) {
    SCOPED_TRACE(testing::Message() << "face = " << face);
    const D3DXMATRIX view = CubeFaceLookAt(face);
    SCOPED_TRACE(face);
    ExpectNear(Direction(view, faces[face].look[0], faces[face].look[1], faces[face].look[2]), 0, 0, 1, "look");
    ExpectNear(Direction(view, faces[face].up[0], faces[face].up[1], faces[face].up[2]), 0, 1, 0, "up");
    EXPECT_EQ(view._41, 0.0f);
    EXPECT_EQ(view._42, 0.0f);
    EXPECT_EQ(view._43, 0.0f);
    if (testing::Test::HasFailure()) break;  // the first failing face is enough
  }
}

TEST(SceneCamera, ReflectionFacesTurnWithTheCameraFromTheOrigin) {
  const D3DXMATRIX camera = SceneCameraMatrix();
  D3DXMATRIX view;
  D3DXMatrixInverse(&view, nullptr, &camera);
  for (unsigned face = 0; face < 6; ++face) {
    SCOPED_TRACE(testing::Message() << "face = " << face);
    const D3DXMATRIX faceView = ReflectionFaceView(view, face);
    D3DXMATRIX rotation = view, expected;
    // Clearing the translation leaves the turn alone, so the eye's height of 5 does not reach the
    // faces.
    rotation._41 = rotation._42 = rotation._43 = 0.0f;
    const D3DXMATRIX lookAt = CubeFaceLookAt(face);
    D3DXMatrixMultiply(&expected, &rotation, &lookAt);
    // There is no tolerance here, so ReflectionFaceView must give the same floats as this product,
    // rotation first and look-at second.
    EXPECT_EQ(faceView, expected) << "face " << face;
    EXPECT_NEAR(faceView._42, 0.0f, 1e-6f) << "the faces are drawn from the origin, not the eye";
    if (testing::Test::HasFailure()) break;  // the first failing face is enough
  }
}

TEST(SceneCamera, ReflectionLookupIsTheCameraRotationWithZNegated) {
  const D3DXMATRIX camera = SceneCameraMatrix();
  const D3DXMATRIX lookup = ReflectionLookup(camera);
  EXPECT_EQ(lookup._41, 0.0f);
  EXPECT_EQ(lookup._42, 0.0f);
  EXPECT_EQ(lookup._43, 0.0f);
  EXPECT_EQ(lookup._44, 1.0f);
  // The three components differ in size and none is 0, so swapped axes or a wrong sign would show.
  const D3DXVECTOR3 turned = Direction(camera, 0.3f, -0.5f, 0.8f);
  ExpectNear(Direction(lookup, 0.3f, -0.5f, 0.8f), turned.x, turned.y, -turned.z, "camera rotation, then -z");
}

}  // namespace
