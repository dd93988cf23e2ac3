// What the renderer derives without a context: the clip-space conversion of the projection and the sprite size.
#include "gl/gl_conventions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fireworks/sprite_size.h"
#include "scene/scene_camera.h"

namespace {

struct Clip {
  float x, y, z, w;
};

// Row vector (x, y, z, 1) times the matrix, as the shaders' M * v computes it.
Clip Transform(const D3DXMATRIX& m, float x, float y, float z) {
  return {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
          x * m._13 + y * m._23 + z * m._33 + m._43, x * m._14 + y * m._24 + z * m._34 + m._44};
}

TEST(GlClipProjection, MapsTheNearPlaneToMinusWAndTheFarPlaneToW) {
  const D3DXMATRIX projection = ScreenProjection(1024, 768);
  const struct {
    float eyeZ;  // right-handed eye space: the view runs along -z
    float expectedNdcZ;
    const char* what;
  } cases[] = {{-kNearPlane, -1.0f, "near plane"}, {-kFarPlane, 1.0f, "far plane"}};
  for (const auto& c : cases) {
    const Clip direct = Transform(projection, 0.0f, 0.0f, c.eyeZ);
    const Clip gl = Transform(GlClipProjection(projection, 1024, 768, false), 0.0f, 0.0f, c.eyeZ);
    EXPECT_NEAR(gl.z / gl.w, c.expectedNdcZ, 1e-4f) << c.what;
    // Depth in the window stays what the display's pipeline gives: (ndc + 1) / 2 equals its z / w.
    EXPECT_NEAR((gl.z / gl.w + 1.0f) / 2.0f, direct.z / direct.w, 1e-4f) << c.what;
    EXPECT_FLOAT_EQ(gl.w, direct.w) << c.what;
  }
}

TEST(GlClipProjection, MovesThePictureHalfAPixelRightAndDownThenTurnsItForTheCube) {
  const D3DXMATRIX projection = ScreenProjection(512, 384);
  const Clip direct = Transform(projection, 3.0f, 2.0f, -40.0f);
  const struct {
    unsigned width, height;
    bool flip;
    const char* what;
  } cases[] = {{512, 384, false, "the window"}, {128, 128, true, "a cube face"}, {150, 100, false, "a preview"}};
  for (const auto& c : cases) {
    const Clip gl = Transform(GlClipProjection(projection, c.width, c.height, c.flip), 3.0f, 2.0f, -40.0f);
    // In pixels: x moves right by 63/64 of half a pixel; y moves down by as much, before any turn.
    const float shiftRight = (gl.x / gl.w - direct.x / direct.w) * c.width / 2.0f;
    const float yBeforeTurn = c.flip ? -gl.y : gl.y;
    const float shiftDown = -(yBeforeTurn / gl.w - direct.y / direct.w) * c.height / 2.0f;
    EXPECT_NEAR(shiftRight, 0.5f * 63.0f / 64.0f, 1e-3f) << c.what;
    EXPECT_NEAR(shiftDown, 0.5f * 63.0f / 64.0f, 1e-3f) << c.what;
    EXPECT_FLOAT_EQ(gl.w, direct.w) << c.what;
    if (c.flip) {
      EXPECT_LT(gl.y * direct.y, 0.0f) << c.what << ": upside down";
    }
  }
}

TEST(SpritePixelSize, FollowsTheDistanceRuleAndItsClamp) {
  const struct {
    float viewportHeight, distance, maxSize, expected;
    const char* what;
  } cases[] = {
      {384.0f, 0.0f, 1000.0f, 307.2f, "at the eye: 0.8 of the viewport"},
      {384.0f, 40.0f, 255.0f, 384.0f * 0.8f / std::sqrt(161.0f), "40 units: about a sixteenth"},
      {128.0f, 40.0f, 255.0f, 128.0f * 0.8f / std::sqrt(161.0f), "a cube face is 128 high"},
      {768.0f, 1.0f, 64.0f, 64.0f, "clamped to the largest point"},
      {768.0f, 1e30f, 255.0f, 0.0f, "far away: not below the minimum 0"},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(SpritePixelSize(c.viewportHeight, c.distance, c.maxSize), c.expected, 1e-3f) << c.what;
  }
}

}  // namespace
