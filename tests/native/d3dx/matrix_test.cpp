// The matrix helpers: the screen projection element by element, the six cube-face views, rotation and inverse.
#include <cmath>

#include <gtest/gtest.h>

#include "d3dx/d3dx_math.h"

namespace {

// The failure text prints row and column from 1, so element 13 is the member _13. The tolerance is
// absolute, and 0 demands equal values.
void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float tolerance, const char* what) {
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c)
      EXPECT_NEAR(expected(r, c), actual(r, c), tolerance) << what << ": element " << r + 1 << c + 1;
}

// D3DXVec3TransformCoord takes the point with w = 1 and divides the result by its w. Through a
// projection matrix, the z read from the result is therefore already the depth between 0 and 1.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

TEST(MatrixTest, RightHandedProjectionElementByElement) {
  struct Case {
    float aspect;
  } cases[] = {{1.0f}, {2.0f}};
  // The field of view is 75 degrees in radians, so half of it is the 37.5 degrees used for h.
  const float fov = 1.3089969f, zNear = 0.1f, zFar = 2000.0f;
  const float h = 1.0f / std::tan(fov / 2.0f);  // cot(37.5 degrees) = 1.3032254
  EXPECT_NEAR(h, 1.3032254f, 1e-6f);
  for (const Case& c : cases) {
    D3DXMATRIX projection;
    // The D3DX functions return their output pointer, which is what lets calls be nested as in the
    // inverse test further down.
    ASSERT_EQ(&projection, D3DXMatrixPerspectiveFovRH(&projection, fov, c.aspect, zNear, zFar));
    // The -1 in element 34 makes w = -z, positive for points in front of a right-handed eye. The
    // aspect ratio divides only the horizontal scale in element 11.
    const D3DXMATRIX expected(h / c.aspect, 0, 0, 0,  //
                              0, h, 0, 0,             //
                              0, 0, zFar / (zNear - zFar), -1, 0, 0, zNear * zFar / (zNear - zFar), 0);
    for (unsigned r = 0; r < 4; ++r)
      for (unsigned col = 0; col < 4; ++col)
        EXPECT_FLOAT_EQ(expected(r, col), projection(r, col))
            << "aspect " << c.aspect << " element " << r + 1 << col + 1;
  }
  D3DXMATRIX square, wide;
  D3DXMatrixPerspectiveFovRH(&square, fov, 1.0f, zNear, zFar);
  D3DXMatrixPerspectiveFovRH(&wide, fov, 2.0f, zNear, zFar);
  EXPECT_FLOAT_EQ(wide._22 / 2.0f, wide._11) << "twice as wide: element 11 is half of element 22";
  EXPECT_FLOAT_EQ(square._22, wide._22);
}

TEST(MatrixTest, RightHandedProjectionKeepsPointsInFrontOfTheEyeAtNegativeZ) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovRH(&projection, 1.3089969f, 1.0f, 0.1f, 2000.0f);
  // Element 33 is 2000 / -1999.9 = -1.00005 and element 43 a tenth of that. At z = -0.1 they
  // cancel to 0; at z = -2000 they give 2000.1 - 0.1 = 2000, which divided by w = 2000 is 1.
  EXPECT_NEAR(0.0f, Transform(D3DXVECTOR3(0, 0, -0.1f), projection).z, 1e-5f) << "near plane";
  EXPECT_NEAR(1.0f, Transform(D3DXVECTOR3(0, 0, -2000.0f), projection).z, 1e-5f) << "far plane";
  // The top of the field of view at distance 1: y = tan(37.5 degrees).
  EXPECT_NEAR(1.0f, Transform(D3DXVECTOR3(0, std::tan(1.3089969f / 2), -1.0f), projection).y, 1e-5f);
}

TEST(MatrixTest, LeftHandedProjectionMapsNearAndFarPlanes) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.5f, 100.0f);
  // In the left-handed form w = +z, so visible points have positive z, unlike in the right-handed
  // tests above.
  EXPECT_FLOAT_EQ(1.0f, projection._34);
  EXPECT_NEAR(1.0f, projection._11, 1e-6f) << "90 degrees: cot(45 degrees) = 1";
  EXPECT_NEAR(0.0f, Transform(D3DXVECTOR3(0, 0, 0.5f), projection).z, 1e-6f);
  EXPECT_NEAR(1.0f, Transform(D3DXVECTOR3(0, 0, 100.0f), projection).z, 1e-5f);
}

// The cube-face views: look from the origin along a face's axis with that face's up. Each must map the look
// direction to view +z, the up to view +y and the right-hand side (up x look) to view +x.
TEST(MatrixTest, CubeFaceViewsFromTheOrigin) {
  // The eye is the origin and the at points lie at distance 1, so at serves as the look direction
  // without normalizing. The +y and -y faces need an up along z: an up parallel to the look
  // direction would make up x look zero and leave no right-hand axis.
  struct Face {
    const char* name;
    D3DXVECTOR3 at, up, right;
  } faces[] = {
      {"+x", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {"-x", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"+y", {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},  {"-y", {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"+z", {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},   {"-z", {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
  };
  const D3DXVECTOR3 eye(0, 0, 0);
  for (const Face& face : faces) {
    D3DXMATRIX view;
    ASSERT_EQ(&view, D3DXMatrixLookAtLH(&view, &eye, &face.at, &face.up));
    // Rows of the view hold the camera axes as columns: row i = (right_i, up_i, look_i, 0).
    const D3DXMATRIX expected(face.right.x, face.up.x, face.at.x, 0,  //
                              face.right.y, face.up.y, face.at.y, 0,  //
                              face.right.z, face.up.z, face.at.z, 0,  //
                              0, 0, 0, 1);
    // The last row is free of translation only because the eye sits at the origin; the next test
    // covers an eye elsewhere.
    ExpectMatrixNear(expected, view, 1e-6f, face.name);
    const D3DXVECTOR3 look = Transform(face.at, view);
    EXPECT_NEAR(1.0f, look.z, 1e-6f) << face.name;
  }
}

TEST(MatrixTest, LookAtMovesTheEyeToTheOrigin) {
  // The eye looks straight along +z, and the target is 10 - (-2) = 12 units ahead, which must be
  // its view-space z.
  const D3DXVECTOR3 eye(3, 5, -2), at(3, 5, 10), up(0, 1, 0);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  const D3DXVECTOR3 origin = Transform(eye, view);
  EXPECT_NEAR(0.0f, origin.x, 1e-6f);
  EXPECT_NEAR(0.0f, origin.y, 1e-6f);
  EXPECT_NEAR(0.0f, origin.z, 1e-6f);
  EXPECT_NEAR(12.0f, Transform(at, view).z, 1e-5f);
}

TEST(MatrixTest, RotationXTurnsYTowardZ) {
  D3DXMATRIX rotation;
  D3DXMatrixRotationX(&rotation, 0.25132742f);
  const float c = std::cos(0.25132742f), s = std::sin(0.25132742f);
  // Tolerance 0 asks for the same float values that std::cos and std::sin give here for the same
  // angle.
  ExpectMatrixNear(D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1), rotation, 0.0f, "rotation x");
  // The camera's line of sight -z turns to (0, sin, -cos): 14.4 degrees above the horizon.
  D3DXVECTOR3 sight;
  const D3DXVECTOR3 forward(0, 0, -1);
  // The normal transform ignores the translation row, as a direction needs; the coordinate
  // transform would treat the sight vector as a point.
  D3DXVec3TransformNormal(&sight, &forward, &rotation);
  EXPECT_NEAR(0.0f, sight.x, 1e-7f);
  EXPECT_NEAR(s, sight.y, 1e-7f);
  EXPECT_NEAR(-c, sight.z, 1e-7f);
}

TEST(MatrixTest, InverseTimesMatrixIsIdentity) {
  D3DXMATRIX camera;
  D3DXMatrixRotationX(&camera, 0.25132742f);
  // Row 4 holds the translation, and D3DXMatrixRotationX writes the whole matrix, so the height
  // has to be set after that call.
  camera._42 = 5.0f;
  const D3DXMATRIX general(2, -1, 0.5f, 0, 0.25f, 3, 1, 0, -1, 0.5f, 4, 0, 7, -3, 2, 1);
  // Its last column isn't (0, 0, 0, 1), so an inverse that assumed an affine matrix would pass the
  // first two cases and fail this one.
  const D3DXMATRIX projective(1, 2, 3, 4, 0, 1, 5, 6, 7, 0, 1, 8, 2, 9, 0, 1);
  struct Case {
    const char* name;
    const D3DXMATRIX* matrix;
  } cases[] = {{"camera", &camera}, {"general affine", &general}, {"projective", &projective}};
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (const Case& c : cases) {
    D3DXMATRIX inverse, product;
    float determinant = 0;
    ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, &determinant, c.matrix)) << c.name;
    EXPECT_NE(0.0f, determinant) << c.name;
    // The product is checked from both sides. The assertion above must hold first, because after a
    // failed inversion the matrix inverse has no defined content.
    ExpectMatrixNear(identity, *D3DXMatrixMultiply(&product, &inverse, c.matrix), 1e-5f, c.name);
    ExpectMatrixNear(identity, *D3DXMatrixMultiply(&product, c.matrix, &inverse), 1e-5f, c.name);
  }
  // The view of the camera: the eye (0, 5, 0) goes to the origin.
  D3DXMATRIX view;
  // The determinant is optional, and null skips it.
  D3DXMatrixInverse(&view, nullptr, &camera);
  EXPECT_NEAR(0.0f, Transform(D3DXVECTOR3(0, 5, 0), view).y, 1e-6f);
}

TEST(MatrixTest, InverseOfSingularMatrixFailsAndLeavesTheOutputAlone) {
  // The second row is twice the first, which makes the determinant exactly 0.
  const D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1);
  D3DXMATRIX out;
  // A recognizable value, so that even a partial write into the output shows in the comparison
  // with before.
  D3DXMatrixScaling(&out, 9, 9, 9);
  const D3DXMATRIX before = out;
  float determinant = 1;
  EXPECT_EQ(nullptr, D3DXMatrixInverse(&out, &determinant, &singular));
  // It was set to 1 above, so this proves that the determinant is reported even when the inversion
  // fails.
  EXPECT_EQ(0.0f, determinant);
  EXPECT_EQ(before, out);
}

TEST(MatrixTest, MultiplyAppliesTheFirstOperandFirstAndMayAliasIt) {
  D3DXMATRIX translation, scaling, product;
  D3DXMatrixTranslation(&translation, 1, 0, 0);
  D3DXMatrixScaling(&scaling, 1, 1, -1);
  D3DXMatrixMultiply(&product, &translation, &scaling);
  EXPECT_FLOAT_EQ(1.0f, Transform(D3DXVECTOR3(0, 0, 2), product).x);
  EXPECT_FLOAT_EQ(-2.0f, Transform(D3DXVECTOR3(0, 0, 2), product).z);
  D3DXMatrixScaling(&scaling, 2, 2, 2);
  // The output is also the first operand, so the product mustn't overwrite elements it has yet to
  // read. The factor 2 also settles the order: scaling first would give 0 * 2 + 1 = 1.
  D3DXMatrixMultiply(&translation, &translation, &scaling);  // translate, then scale: x = (0 + 1) * 2
  EXPECT_FLOAT_EQ(2.0f, Transform(D3DXVECTOR3(0, 0, 0), translation).x);
}

}  // namespace
