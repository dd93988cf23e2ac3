// The sky cube's faces: positions on the cube, texture coordinates short of the edges, and inward winding.
#include <gtest/gtest.h>

#include <cmath>

#include "water/sky_cube.h"

namespace {

// Checks the cube drawn around the scene as the sky, without a graphics device. The setters are
// tried on a bare object, and BuildSkyFace is then run for the faces into a local array of four
// corners. Those corners are tested for position, texture coordinates and winding. Their order
// matters in all of this, since the four form a triangle strip.
TEST(SkyCube, MembersStartEmptyAndStoreWhatTheyAreGiven) {
  SkyCube sky;
  EXPECT_EQ(sky.size, 1.0f);
  EXPECT_EQ(sky.device, nullptr);
  for (IDirect3DTexture8* face : sky.faceTextures) EXPECT_EQ(face, nullptr);
  EXPECT_EQ(sky.SetSize(1000.0f), S_OK);
  EXPECT_EQ(sky.size, 1000.0f);
  IDirect3DTexture8* textures[6];
  // Distinct made-up addresses, which nothing may dereference: SetFaces has to store the pointers
  // without calling the textures. Their order is the index order of faceTextures.
  for (int i = 0; i < 6; ++i) textures[i] = reinterpret_cast<IDirect3DTexture8*>(static_cast<std::uintptr_t>(0x100 + i * 16));
  EXPECT_EQ(sky.SetFaces(textures[0], textures[1], textures[2], textures[3], textures[4], textures[5]), S_OK);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sky.faceTextures[i], textures[i]) << "face " << i;
}

TEST(SkyCube, EveryFaceLiesOnItsPlaneWithVerticesAtTheCorners) {
  // Face f is the plane of axis f / 2 at -h (even f) or +h (odd f).
  for (int face = 0; face < kSkyCubeFaceCount; ++face) {
    SCOPED_TRACE(testing::Message() << "face = " << face);
    SkyVertex vertices[kSkyFaceVertexCount];
    BuildSkyFace(face, 1000.0f, vertices);
    const int axis = face / 2;
    const float side = (face % 2) ? 500.0f : -500.0f;
    for (int i = 0; i < kSkyFaceVertexCount; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      const float position[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
      for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(testing::Message() << "a = " << a);
        EXPECT_EQ(std::fabs(position[a]), 500.0f) << "face " << face << " vertex " << i << " axis " << a;
        if (testing::Test::HasFailure()) break;  // the first failing a is enough
      }
      EXPECT_EQ(position[axis], side) << "face " << face << " vertex " << i;
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
    for (int i = 0; i < kSkyFaceVertexCount; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      for (int j = i + 1; j < kSkyFaceVertexCount; ++j) {
        SCOPED_TRACE(testing::Message() << "j = " << j);
        EXPECT_FALSE(vertices[i].x == vertices[j].x && vertices[i].y == vertices[j].y && vertices[i].z == vertices[j].z)
            << "face " << face << ": four distinct corners";
        if (testing::Test::HasFailure()) break;  // the first failing j is enough
      }
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
    if (testing::Test::HasFailure()) break;  // the first failing face is enough
  }
}

TEST(SkyCube, TextureCoordinatesStopShortOfTheEdges) {
  const float nearEdge = 1.0f / 1024.0f;
  const float farEdge = 1.0f - 1.0f / 1024.0f;
  const float expected[4][2] = {{nearEdge, nearEdge}, {nearEdge, farEdge}, {farEdge, nearEdge}, {farEdge, farEdge}};
  for (int face = 0; face < kSkyCubeFaceCount; ++face) {
    SCOPED_TRACE(testing::Message() << "face = " << face);
    SkyVertex vertices[kSkyFaceVertexCount];
    BuildSkyFace(face, 1000.0f, vertices);
    for (int i = 0; i < kSkyFaceVertexCount; ++i) {
      SCOPED_TRACE(testing::Message() << "i = " << i);
      EXPECT_EQ(vertices[i].u, expected[i][0]) << "face " << face << " vertex " << i;
      EXPECT_EQ(vertices[i].v, expected[i][1]) << "face " << face << " vertex " << i;
      if (testing::Test::HasFailure()) break;  // the first failing i is enough
    }
    if (testing::Test::HasFailure()) break;  // the first failing face is enough
  }
}

TEST(SkyCube, FirstTriangleOfEachFaceFacesInward) {
  for (int face = 0; face < kSkyCubeFaceCount; ++face) {
    SCOPED_TRACE(testing::Message() << "face = " << face);
    SkyVertex v[kSkyFaceVertexCount];
    BuildSkyFace(face, 1000.0f, v);
    const float a[3] = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const float b[3] = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
    const float normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float centre[3] = {(v[0].x + v[3].x) / 2, (v[0].y + v[3].y) / 2, (v[0].z + v[3].z) / 2};
    EXPECT_LT(normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2], 0.0f)
        << "face " << face << " normal points toward the centre";
    // The second triangle of the strip (vertices 2, 3, 4, odd so reversed: 3, 2, 4) keeps the same facing.
    const float c[3] = {v[1].x - v[2].x, v[1].y - v[2].y, v[1].z - v[2].z};
    const float d[3] = {v[3].x - v[2].x, v[3].y - v[2].y, v[3].z - v[2].z};
    const float second[3] = {c[1] * d[2] - c[2] * d[1], c[2] * d[0] - c[0] * d[2], c[0] * d[1] - c[1] * d[0]};
    EXPECT_LT(second[0] * centre[0] + second[1] * centre[1] + second[2] * centre[2], 0.0f) << "face " << face;
    if (testing::Test::HasFailure()) break;  // the first failing face is enough
  }
}

TEST(SkyCube, HalfEdgeFollowsTheSize) {
  SkyVertex vertices[kSkyFaceVertexCount];
  // Face 3 is axis 1 on the positive side, so a size of 2 puts it at y = 1.
  BuildSkyFace(3, 2.0f, vertices);
  for (const SkyVertex& vertex : vertices) EXPECT_EQ(vertex.y, 1.0f);
}

}  // namespace
