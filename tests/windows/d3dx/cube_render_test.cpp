// Rendering into cube faces on Wine's real device: what each face receives is what a cube-map look-up in that
// face's directions returns, and BeginCube / End keep and restore the device's target, depth and viewport.
#include <cmath>
#include <cstdio>

#include "d3dx/d3dx.h"
#include "d3dx_device_test.h"

namespace {

constexpr UINT kCubeEdge = 64;

// The colour of a world direction d: the point where d meets the cube |x|, |y|, |z| <= 1, mapped from [-1, 1] to
// [0, 255] per axis (x red, y green, z blue). Every face thus has its own constant channel, and the other two
// channels grow along the face's two in-plane axes, so that a mirrored or turned face shows.
std::uint32_t DirectionColor(float x, float y, float z) {
  const float major = std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
  auto channel = [major](float value) {
    return static_cast<std::uint32_t>(std::lround((value / major + 1.0f) * 0.5f * 255.0f));
  };
  return channel(x) << 16 | channel(y) << 8 | channel(z);
}

struct ColoredVertex {
  float x, y, z;
  D3DCOLOR color;
};

// The six faces of the cube around the origin, two triangles each, coloured by DirectionColor of their corners
// (the colour is linear in the position on each face, so the interpolation is exact).
void DrawColoredCube(IDirect3DDevice8* device) {
  ColoredVertex vertices[36];
  unsigned count = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      float corners[4][3];
      const float a[4] = {-1, 1, -1, 1}, b[4] = {-1, -1, 1, 1};
      for (int i = 0; i < 4; ++i) {
        corners[i][axis] = sign;
        corners[i][(axis + 1) % 3] = a[i];
        corners[i][(axis + 2) % 3] = b[i];
      }
      for (int i : {0, 1, 2, 2, 1, 3}) {
        const float* p = corners[i];
        vertices[count++] = {p[0], p[1], p[2], 0xFF000000u | DirectionColor(p[0], p[1], p[2])};
      }
    }
  }
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, vertices, sizeof(ColoredVertex));
}

// The face views: from the origin along each face's axis, ups as in the renderer's header.
D3DXMATRIX FaceView(unsigned face) {
  static const float table[6][6] = {
      {1, 0, 0, 0, 1, 0},  {-1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, -1},
      {0, -1, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 0},  {0, 0, -1, 0, 1, 0},
  };
  const D3DXVECTOR3 eye(0, 0, 0), at(table[face][0], table[face][1], table[face][2]),
      up(table[face][3], table[face][4], table[face][5]);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  return view;
}

struct CubeVertex {
  float x, y, z, rhw;
  float u, v, w;  // a look-up direction
};

class CubeRenderTest : public D3dxDeviceTest {
 protected:
  void SetUp() override {
    D3dxDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(S_OK, D3DXCreateCubeTexture(device, kCubeEdge, 1, D3DUSAGE_RENDERTARGET, backBufferFormat,
                                          D3DPOOL_DEFAULT, &cube));
    ASSERT_EQ(S_OK, D3DXCreateRenderToEnvMap(device, kCubeEdge, backBufferFormat, TRUE, D3DFMT_D16, &renderer));
  }
  void TearDown() override {
    if (renderer) {
      EXPECT_EQ(0u, renderer->Release());
    }
    if (cube) {
      EXPECT_EQ(0u, cube->Release());
    }
    D3dxDeviceTest::TearDown();
  }

  IDirect3DCubeTexture8* cube = nullptr;
  ID3DXRenderToEnvMap* renderer = nullptr;
};

TEST_F(CubeRenderTest, EachFaceHoldsWhatALookUpInItsDirectionsReturns) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  D3DXMATRIX world, projection;
  D3DXMatrixIdentity(&world);
  D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.1f, 10.0f);  // square, 90 degrees
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  ASSERT_EQ(S_OK, renderer->BeginCube(cube));
  for (unsigned face = 0; face < 6; ++face) {
    ASSERT_EQ(S_OK, renderer->Face(static_cast<D3DCUBEMAP_FACES>(face))) << "face " << face;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const D3DXMATRIX view = FaceView(face);
    device->SetTransform(D3DTS_VIEW, &view);
    DrawColoredCube(device);
  }
  ASSERT_EQ(S_OK, renderer->End());

  // Look the cube up on the back buffer: for each face a full-screen rectangle whose texture coordinates run over
  // the face's directions, the major axis fixed and the two others from -0.8 to 0.8 across x and y.
  device->SetTexture(0, cube);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  const char* names[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};
  const float edge = static_cast<float>(kBackBufferEdge);
  for (unsigned face = 0; face < 6; ++face) {
    const int axis = static_cast<int>(face / 2);
    const float sign = face % 2 ? -1.0f : 1.0f;
    // Direction at screen position (sx, sy) in [0, 1]: major axis `sign`, then s, t = -0.8 + 1.6 * (sx, sy).
    auto direction = [&](float sx, float sy, float out[3]) {
      out[axis] = sign;
      out[(axis + 1) % 3] = -0.8f + 1.6f * sx;
      out[(axis + 2) % 3] = -0.8f + 1.6f * sy;
    };
    CubeVertex strip[4];
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      float d[3];
      direction(corners[i][0], corners[i][1], d);
      strip[i] = {corners[i][0] * edge - 0.5f, corners[i][1] * edge - 0.5f, 0.5f, 1.0f, d[0], d[1], d[2]};
    }
    ASSERT_EQ(S_OK, device->BeginScene());
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(CubeVertex));
    ASSERT_EQ(S_OK, device->EndScene());
    for (UINT py : {20u, 64u, 108u}) {
      for (UINT px : {20u, 64u, 108u}) {
        float d[3];
        direction((static_cast<float>(px) + 0.5f) / edge, (static_cast<float>(py) + 0.5f) / edge, d);
        const std::uint32_t expected = DirectionColor(d[0], d[1], d[2]), got = Pixel(px, py);
        char where[96];
        std::snprintf(where, sizeof where, "face %s, direction (%.2f, %.2f, %.2f): 0x%06x, expected 0x%06x",
                      names[face], d[0], d[1], d[2], static_cast<unsigned>(got), static_cast<unsigned>(expected));
        EXPECT_TRUE(ColorsClose(expected, got, 10)) << where;
      }
    }
  }
  device->SetTexture(0, nullptr);
}

TEST_F(CubeRenderTest, BeginCubeAndEndKeepAndRestoreTargetDepthAndViewport) {
  IDirect3DSurface8 *target = nullptr, *depth = nullptr;
  ASSERT_EQ(S_OK, device->GetRenderTarget(&target));
  ASSERT_EQ(S_OK, device->GetDepthStencilSurface(&depth));
  const D3DVIEWPORT8 custom = {5, 6, 50, 60, 0.25f, 0.75f};
  ASSERT_EQ(S_OK, device->SetViewport(&custom));

  ASSERT_EQ(S_OK, renderer->BeginCube(cube));
  EXPECT_EQ(D3DERR_INVALIDCALL, renderer->BeginCube(cube)) << "second BeginCube before End";
  EXPECT_EQ(D3DERR_INVALIDCALL, renderer->Face(static_cast<D3DCUBEMAP_FACES>(6))) << "no seventh face";
  ASSERT_EQ(S_OK, renderer->Face(D3DCUBEMAP_FACE_NEGATIVE_Y));
  IDirect3DSurface8 *faceTarget = nullptr, *faceDepth = nullptr, *expectedFace = nullptr;
  ASSERT_EQ(S_OK, device->GetRenderTarget(&faceTarget));
  ASSERT_EQ(S_OK, device->GetDepthStencilSurface(&faceDepth));
  ASSERT_EQ(S_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &expectedFace));
  EXPECT_EQ(expectedFace, faceTarget) << "the face is the render target";
  EXPECT_NE(depth, faceDepth) << "the renderer's own depth surface";
  D3DSURFACE_DESC depthDesc;
  ASSERT_EQ(S_OK, faceDepth->GetDesc(&depthDesc));
  EXPECT_EQ(D3DFMT_D16, depthDesc.Format);
  EXPECT_EQ(kCubeEdge, depthDesc.Width);
  D3DVIEWPORT8 viewport;
  ASSERT_EQ(S_OK, device->GetViewport(&viewport));
  EXPECT_EQ(0u, viewport.X);
  EXPECT_EQ(kCubeEdge, viewport.Width);
  EXPECT_EQ(kCubeEdge, viewport.Height);
  expectedFace->Release();
  faceTarget->Release();
  faceDepth->Release();
  ASSERT_EQ(S_OK, renderer->End());

  IDirect3DSurface8 *restoredTarget = nullptr, *restoredDepth = nullptr;
  ASSERT_EQ(S_OK, device->GetRenderTarget(&restoredTarget));
  ASSERT_EQ(S_OK, device->GetDepthStencilSurface(&restoredDepth));
  EXPECT_EQ(target, restoredTarget);
  EXPECT_EQ(depth, restoredDepth);
  ASSERT_EQ(S_OK, device->GetViewport(&viewport));
  EXPECT_EQ(5u, viewport.X);
  EXPECT_EQ(6u, viewport.Y);
  EXPECT_EQ(50u, viewport.Width);
  EXPECT_EQ(60u, viewport.Height);
  EXPECT_FLOAT_EQ(0.75f, viewport.MaxZ);
  EXPECT_EQ(S_OK, device->BeginScene()) << "End closed the scene";
  EXPECT_EQ(S_OK, device->EndScene());
  EXPECT_EQ(D3DERR_INVALIDCALL, renderer->End()) << "End without BeginCube";
  EXPECT_EQ(D3DERR_INVALIDCALL, renderer->Face(D3DCUBEMAP_FACE_POSITIVE_X)) << "Face without BeginCube";
  restoredTarget->Release();
  restoredDepth->Release();
  target->Release();
  depth->Release();
}

TEST_F(CubeRenderTest, BeginCubeRefusesWhatItCannotRenderInto) {
  IDirect3DCubeTexture8* plain = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateCubeTexture(device, kCubeEdge, 1, 0, backBufferFormat, D3DPOOL_DEFAULT, &plain));
  IDirect3DCubeTexture8* small = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateCubeTexture(device, kCubeEdge / 2, 1, D3DUSAGE_RENDERTARGET, backBufferFormat,
                                        D3DPOOL_DEFAULT, &small));
  struct Case {
    const char* what;
    IDirect3DCubeTexture8* cube;
  } cases[] = {{"no cube", nullptr}, {"cube without render-target use", plain}, {"cube of another size", small}};
  for (const Case& c : cases) {
    EXPECT_EQ(D3DERR_INVALIDCALL, renderer->BeginCube(c.cube)) << c.what;
    EXPECT_EQ(S_OK, device->BeginScene()) << c.what << ": the scene was not left open";
    device->EndScene();
  }
  EXPECT_EQ(0u, plain->Release());
  EXPECT_EQ(0u, small->Release());
}

TEST_F(CubeRenderTest, LostAndResetRecreateTheDepthSurface) {
  D3DXRTE_DESC desc;
  ASSERT_EQ(S_OK, renderer->GetDesc(&desc));
  EXPECT_EQ(kCubeEdge, desc.Size);
  EXPECT_EQ(D3DFMT_D16, desc.DepthStencilFormat);
  ASSERT_EQ(S_OK, renderer->OnLostDevice());
  EXPECT_EQ(D3DERR_INVALIDCALL, renderer->BeginCube(cube)) << "no depth surface until reset";
  ASSERT_EQ(S_OK, renderer->OnResetDevice());
  ASSERT_EQ(S_OK, renderer->BeginCube(cube));
  EXPECT_EQ(S_OK, renderer->Face(D3DCUBEMAP_FACE_POSITIVE_Z));
  EXPECT_EQ(S_OK, renderer->End());
}

}  // namespace
