// FireworksScene on the recording device: caps rule, restore and release, the order and transforms of one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/random_source.h"
#include "device/text_font.h"
#include "scene/fireworks_scene.h"
#include "scene/scene_camera.h"
#include "support/fake_direct3d.h"
#include "support/recording_device.h"

namespace {

// Caps that pass every test of the rule.
D3DCAPS8 SceneCaps() {
  D3DCAPS8 caps = fake::HardwareCaps(D3DDEVTYPE_HAL);
  caps.SrcBlendCaps |= D3DPBLENDCAPS_SRCALPHA;
  caps.DestBlendCaps |= D3DPBLENDCAPS_ONE;
  caps.TextureOpCaps |= D3DTEXOPCAPS_SELECTARG1;
  caps.TextureCaps |= D3DPTEXTURECAPS_CUBEMAP;
  caps.MaxPointSize = 64.0f;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  return caps;
}

bool SameMatrix(const D3DMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof(D3DMATRIX)) == 0; }

// A scene on one recording device with a back buffer twice as wide as high.
class SceneOnFakeDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare(device);
    scene = std::make_unique<FireworksScene>();
    scene->device = &device;
    scene->backBufferDesc.Width = 800;
    scene->backBufferDesc.Height = 400;
    scene->backBufferDesc.Format = D3DFMT_X8R8G8B8;
    ASSERT_EQ(scene->InitScene(), S_OK);
  }

  void Prepare(fake::RecordingDevice& target) {
    target.caps = SceneCaps();
    target.direct3d = &direct3d;
  }

  void Restore() {
    ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
    device.ClearLog();
  }

  void TearDown() override {
    scene->ReleaseDeviceResources();
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    EXPECT_TRUE(device.Misuses().empty());
    scene.reset();
  }

  // The frame's draws in order, one word each: "scene" for BeginScene, "end", "target" for a render-target
  // change, "sky" for a run of sky faces, "water" per water pass, "sprites" for a run of emitter draws, "text".
  std::vector<std::string> DrawOrder(const fake::RecordingDevice& target) const {
    std::vector<std::string> order;
    auto add = [&order](const char* word, bool collapse) {
      if (!collapse || order.empty() || order.back() != word) order.push_back(word);
    };
    for (const fake::RecordedCall& call : target.Calls()) {
      if (call.method == "BeginScene") add("scene", false);
      if (call.method == "EndScene") add("end", false);
      if (call.method == "SetRenderTarget") add("target", true);
      if (call.method == "DrawPrimitiveUP") add("sky", true);
      if (call.method == "DrawIndexedPrimitive") add("water", false);
      if (call.method == "DrawPrimitive" && call.Arg(0) == D3DPT_POINTLIST) add("sprites", true);
      if (call.method == "DrawPrimitive" && call.Arg(0) == D3DPT_TRIANGLELIST) add("text", false);
    }
    return order;
  }

  fake::FakeDirect3D direct3d;
  fake::RecordingDevice device;
  std::unique_ptr<FireworksScene> scene;
};

TEST(SceneCapsRule, AcceptsOnlyDevicesWithTheFeaturesTheDisplayUses) {
  FireworksScene scene;
  const struct {
    const char* what;
    DWORD behavior;
    float maxPointSize;
    DWORD dropSrcBlend, dropDestBlend, dropTextureOps, dropTextureCaps;
    HRESULT expected;
  } cases[] = {
      {"everything, hardware vertices", D3DCREATE_HARDWARE_VERTEXPROCESSING, 64.0f, 0, 0, 0, 0, S_OK},
      {"software vertices, 1-pixel points", D3DCREATE_SOFTWARE_VERTEXPROCESSING, 1.0f, 0, 0, 0, 0, S_OK},
      {"hardware vertices, 1-pixel points", D3DCREATE_HARDWARE_VERTEXPROCESSING, 1.0f, 0, 0, 0, 0, E_FAIL},
      {"mixed vertices, 1-pixel points", D3DCREATE_MIXED_VERTEXPROCESSING, 1.0f, 0, 0, 0, 0, E_FAIL},
      {"no cube textures", D3DCREATE_SOFTWARE_VERTEXPROCESSING, 64.0f, 0, 0, 0, D3DPTEXTURECAPS_CUBEMAP, E_FAIL},
      {"no source-alpha blend", D3DCREATE_SOFTWARE_VERTEXPROCESSING, 64.0f, D3DPBLENDCAPS_SRCALPHA, 0, 0, 0, E_FAIL},
      {"no destination one", D3DCREATE_SOFTWARE_VERTEXPROCESSING, 64.0f, 0, D3DPBLENDCAPS_ONE, 0, 0, E_FAIL},
      {"no select-arg1", D3DCREATE_SOFTWARE_VERTEXPROCESSING, 64.0f, 0, 0, D3DTEXOPCAPS_SELECTARG1, 0, E_FAIL},
  };
  for (const auto& c : cases) {
    D3DCAPS8 caps = SceneCaps();
    caps.MaxPointSize = c.maxPointSize;
    caps.SrcBlendCaps &= ~c.dropSrcBlend;
    caps.DestBlendCaps &= ~c.dropDestBlend;
    caps.TextureOpCaps &= ~c.dropTextureOps;
    caps.TextureCaps &= ~c.dropTextureCaps;
    EXPECT_EQ(scene.AcceptDeviceCaps(&caps, c.behavior, D3DFMT_X8R8G8B8), c.expected) << c.what;
  }
}

TEST(SceneConstruction, SetsTheNamesTheDepthBufferAndTheCamera) {
  FireworksScene scene;
  EXPECT_STREQ(scene.registryPath, "Software\\Varnok\\Lumiflare Demo");
  EXPECT_STREQ(scene.displayName, "Lumiflare Screensaver (Demo Version)");
  EXPECT_EQ(scene.useDepthBuffer, TRUE);
  EXPECT_EQ(fireworksScene, &scene);
  ASSERT_EQ(scene.InitScene(), S_OK);
  EXPECT_EQ(scene.cameraMatrix._42, 5.0f);
  EXPECT_EQ(scene.water.size, 200.0f);
  EXPECT_EQ(scene.sky.size, 1000.0f);
}

TEST_F(SceneOnFakeDevice, RestoreCreatesEveryResourceAndSetsTheStates) {
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  EXPECT_NE(scene->font, nullptr);
  EXPECT_NE(scene->emitters, nullptr);
  EXPECT_NE(scene->waterTexture, nullptr);
  EXPECT_NE(scene->particleTexture, nullptr);
  for (IDirect3DTexture8* face : scene->skyFaceTextures) EXPECT_NE(face, nullptr);
  EXPECT_NE(scene->reflectionCube, nullptr);
  EXPECT_NE(scene->reflectionRenderer, nullptr);
  EXPECT_NE(scene->waterEffect, nullptr);
  EXPECT_NE(scene->water.vertexBuffer, nullptr);
  EXPECT_EQ(scene->sky.faceTextures[0], scene->skyFaceTextures[1]);
  EXPECT_EQ(scene->sky.faceTextures[2], scene->skyFaceTextures[3]);
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    EXPECT_EQ(scene->emitters[i].particleCount, 128u);
    EXPECT_EQ(scene->emitters[i].texture, scene->particleTexture);
  }
  const fake::RecordedCall* cube = device.Find("CreateCubeTexture");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->Arg(0), 128u);
  EXPECT_EQ(cube->Arg(2), static_cast<std::uintptr_t>(D3DUSAGE_RENDERTARGET));
  EXPECT_EQ(cube->Arg(3), static_cast<std::uintptr_t>(D3DFMT_X8R8G8B8));
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } states[] = {{D3DRS_LIGHTING, FALSE},       {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_CULLMODE, D3DCULL_CW},
                {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_ALPHABLENDENABLE, FALSE}};
  for (const auto& s : states) EXPECT_EQ(device.RenderState(s.state), s.value) << "render state " << s.state;
  EXPECT_EQ(device.StageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(device.StageState(0, D3DTSS_MIPFILTER), static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_TRUE(SameMatrix(device.Transform(D3DTS_VIEW), scene->viewMatrix));
}

TEST_F(SceneOnFakeDevice, RestoreGoesOnWithoutTheCubeAndTheFrameStillDraws) {
  device.FailNext("CreateCubeTexture", D3DERR_OUTOFVIDEOMEMORY, 2);
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  EXPECT_EQ(scene->reflectionCube, nullptr);
  EXPECT_EQ(device.CountOf("CreateCubeTexture"), 2);
  const fake::RecordedCall* retry = device.Find("CreateCubeTexture", 1);
  EXPECT_EQ(retry->Arg(2), 0u);  // the second try without render-target usage
  device.ClearLog();
  EXPECT_EQ(scene->DrawFrame(), S_OK);
  EXPECT_EQ(DrawOrder(device), (std::vector<std::string>{"scene", "sky", "water", "water", "sprites", "end"}));
}

TEST_F(SceneOnFakeDevice, ReleaseTwiceDoesNothingTheSecondTime) {
  Restore();
  EXPECT_EQ(scene->ReleaseDeviceResources(), S_OK);
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
  EXPECT_EQ(scene->font, nullptr);
  EXPECT_EQ(scene->emitters, nullptr);
  EXPECT_EQ(scene->water.device, nullptr);
  device.ClearLog();
  EXPECT_EQ(scene->ReleaseDeviceResources(), S_OK);
  EXPECT_TRUE(device.Calls().empty()) << device.Log();
}

TEST_F(SceneOnFakeDevice, AFailedRestoreDrawsSafelyAndLeavesNothingBehindAfterRelease) {
  const char* failures[] = {"CreateIndexBuffer", "CreateVertexBuffer", "CreateDepthStencilSurface", "CreateTexture"};
  for (const char* method : failures) {
    device.FailAlways(method, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(FAILED(scene->RestoreDeviceResources())) << method;
    device.ClearScript();
    // The render pass still draws in the pass whose restore failed: the frame skips what is missing.
    scene->DrawFrame();
    EXPECT_TRUE(device.Misuses().empty()) << method;
    scene->ReleaseDeviceResources();
    EXPECT_EQ(device.LiveObjectCount(), 0u) << method << "\n" << device.LiveObjects();
  }
  // A restore after a failed one (without a release between) replaces the leftovers instead of leaking them.
  device.FailNext("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_TRUE(FAILED(scene->RestoreDeviceResources()));
  EXPECT_EQ(scene->RestoreDeviceResources(), S_OK);
  scene->ReleaseDeviceResources();
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
}

TEST_F(SceneOnFakeDevice, AFrameDrawsSixFacesThenTheMainView) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  std::vector<std::string> expected = {"scene"};
  for (int face = 0; face < 6; ++face) {
    expected.insert(expected.end(), {"target", "sky", "sprites"});
  }
  // End closes the faces' scene, then puts the screen's render target back.
  expected.insert(expected.end(), {"end", "target", "scene", "sky", "water", "water", "sprites", "end"});
  EXPECT_EQ(DrawOrder(device), expected);
  EXPECT_EQ(device.CountOf("DrawPrimitiveUP"), 7 * 6);  // six sky faces in each of the seven views
  EXPECT_EQ(device.CountOf("DrawPrimitive"), 7 * 8);    // eight emitters in each view
}

TEST_F(SceneOnFakeDevice, EveryViewUsesTheScreenProjection) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  int projections = 0;
  for (const fake::RecordedCall& call : device.Calls()) {
    if (call.method != "SetTransform" || call.Arg(0) != D3DTS_PROJECTION) continue;
    ++projections;
    EXPECT_FLOAT_EQ(call.matrix._11 * 2.0f, call.matrix._22) << "projection " << projections;
    EXPECT_TRUE(SameMatrix(call.matrix, ScreenProjection(800, 400))) << "projection " << projections;
  }
  EXPECT_EQ(projections, 7);
}

TEST_F(SceneOnFakeDevice, TheViewAtEachStepOfEachDraw) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  std::vector<D3DXMATRIX> expected;
  for (unsigned face = 0; face < 6; ++face) {
    const D3DXMATRIX faceView = ReflectionFaceView(scene->viewMatrix, face);
    expected.insert(expected.end(), {WithoutTranslation(faceView), scene->viewMatrix, faceView, scene->viewMatrix});
  }
  expected.insert(expected.end(),
                  {WithoutTranslation(scene->viewMatrix), scene->viewMatrix, scene->viewMatrix, scene->viewMatrix});
  std::vector<D3DMATRIX> views;
  D3DMATRIX currentView{};
  D3DMATRIX viewAtSky{}, viewAtSprites{};
  for (const fake::RecordedCall& call : device.Calls()) {
    if (call.method == "SetTransform" && call.Arg(0) == D3DTS_VIEW) {
      views.push_back(call.matrix);
      currentView = call.matrix;
    }
    if (call.method == "DrawPrimitiveUP") viewAtSky = currentView;
    if (call.method == "DrawPrimitive" && call.Arg(0) == D3DPT_POINTLIST) viewAtSprites = currentView;
  }
  ASSERT_EQ(views.size(), expected.size());
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_TRUE(SameMatrix(views[i], expected[i])) << "view " << i;
  // In the main view (the last draws) the sky has no translation and the sprites use the camera's view.
  EXPECT_TRUE(SameMatrix(viewAtSky, WithoutTranslation(scene->viewMatrix)));
  EXPECT_TRUE(SameMatrix(viewAtSprites, scene->viewMatrix));
  EXPECT_TRUE(SameMatrix(device.Transform(D3DTS_VIEW), scene->viewMatrix));
}

TEST_F(SceneOnFakeDevice, TheWatersReflectionPassLooksUpWithTheCameraRotation) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  D3DMATRIX textureTransform{};
  int waterDraws = 0;
  for (const fake::RecordedCall& call : device.Calls()) {
    if (call.method == "SetTransform" && call.Arg(0) == D3DTS_TEXTURE0) textureTransform = call.matrix;
    if (call.method == "DrawIndexedPrimitive" && ++waterDraws == 2) break;
  }
  ASSERT_EQ(waterDraws, 2);
  EXPECT_TRUE(SameMatrix(textureTransform, ReflectionLookup(scene->cameraMatrix)));
  // The effect put back the states its passes changed.
  EXPECT_EQ(device.RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
}

TEST_F(SceneOnFakeDevice, TheFirstFrameDropsOnceBeforeItsStepAndNeverAfterAReset) {
  Restore();
  WaterSurface reference;
  ASSERT_EQ(reference.InitTables(200.0f), S_OK);
  SeedRandom(1234);
  for (int i = 0; i < 100; ++i) reference.AddRandomDrop();
  reference.StepVelocities();
  std::vector<WaterVertex> vertices(kWaterCellCount);
  reference.StepHeights(D3DXVECTOR3(0, 5, 0), vertices.data());

  SeedRandom(1234);
  scene->elapsedTime = 0.0f;
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  EXPECT_EQ(scene->firstFrameDone, 1);
  for (unsigned i = 0; i < kWaterCellCount; ++i) {
    ASSERT_EQ(scene->water.cells[i].height, reference.cells[i].height) << "cell " << i;
  }
  float moving = 0.0f;
  for (unsigned i = 0; i < kWaterCellCount; ++i) moving += std::fabs(scene->water.cells[i].velocity);
  EXPECT_GT(moving, 0.0f) << "the surface moves from the first frame on";

  // A reset: the water keeps its waves and gets no second set of 100 drops.
  scene->ReleaseDeviceResources();
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  std::vector<WaterCell> before(scene->water.cells, scene->water.cells + kWaterCellCount);
  for (unsigned i = 0; i < kWaterCellCount; ++i) reference.cells[i] = before[i];
  reference.meanHeight = scene->water.meanHeight;
  reference.StepVelocities();
  reference.StepHeights(D3DXVECTOR3(0, 5, 0), vertices.data());
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  for (unsigned i = 0; i < kWaterCellCount; ++i) {
    ASSERT_EQ(scene->water.cells[i].height, reference.cells[i].height) << "cell " << i;
  }
}

TEST_F(SceneOnFakeDevice, AFailedBeginSceneComesAfterTheUpdate) {
  Restore();
  scene->elapsedTime = 0.5f;
  const float rocketBefore = scene->emitters[0].particles[0].position.y;
  device.FailCall("BeginScene", 2, D3DERR_INVALIDCALL);  // the first opens the cube faces
  EXPECT_EQ(scene->DrawFrame(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device.CountOf("EndScene"), 1);  // only the cube's
  EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 0);
  EXPECT_EQ(device.CountOf("DrawPrimitiveUP"), 6 * 6);  // the cube map was redrawn
  EXPECT_GT(scene->emitters[0].particles[0].position.y, rocketBefore) << "the rockets moved";
  EXPECT_EQ(scene->firstFrameDone, 1);
  bool waterWritten = false;
  for (const fake::RecordedCall& call : device.Calls()) {
    waterWritten = waterWritten || (call.method == "VertexBuffer.Lock" && call.object == scene->water.vertexBuffer);
  }
  EXPECT_TRUE(waterWritten) << "the water stepped";
}

TEST_F(SceneOnFakeDevice, TheOverlayIsDrawnOnlyWithStatistics) {
  Restore();
  std::strcpy(scene->frameStatsText, "60.00 fps (800x400x32)");
  std::strcpy(scene->deviceStatsText, "HAL (pure hw vp): Fake Adapter");
  scene->showStats = FALSE;
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  EXPECT_EQ(DrawOrder(device).back(), "end");
  for (const std::string& word : DrawOrder(device)) EXPECT_NE(word, "text");

  device.ClearLog();
  scene->showStats = TRUE;
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  const std::vector<std::string> order = DrawOrder(device);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()),
            (std::vector<std::string>{"sprites", "text", "text", "end"}));
  // The buffer holds the second line: yellow, its top-left at (2, 20) less the half-pixel shift.
  auto* fontBuffer = static_cast<fake::FakeVertexBuffer*>(scene->font->vertexBuffer);
  FontVertex topLeft{};
  std::memcpy(&topLeft, fontBuffer->bytes.data() + sizeof(FontVertex), sizeof topLeft);
  EXPECT_EQ(topLeft.color, 0xFFFFFF00u);
  EXPECT_FLOAT_EQ(topLeft.x, 1.5f);
  EXPECT_FLOAT_EQ(topLeft.y, 19.5f);
}

// Two screen units: each restores and draws with its own set, and neither touches the other's device.
TEST_F(SceneOnFakeDevice, EachScreenUnitKeepsItsOwnResources) {
  fake::RecordingDevice second;
  Prepare(second);
  scene->OnUnitSelected(0);
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  Emitter* firstEmitters = scene->emitters;
  scene->device = &second;
  scene->OnUnitSelected(1);
  EXPECT_EQ(scene->emitters, nullptr) << "unit 1 starts with no resources";
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  EXPECT_NE(scene->emitters, firstEmitters);

  device.ClearLog();
  second.ClearLog();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  EXPECT_TRUE(device.Calls().empty()) << "unit 1's frame reached unit 0's device:\n" << device.Log();
  EXPECT_GT(second.CountOf("DrawIndexedPrimitive"), 0);

  scene->device = &device;
  scene->OnUnitSelected(0);
  EXPECT_EQ(scene->emitters, firstEmitters);
  EXPECT_EQ(scene->sky.device, static_cast<IDirect3DDevice8*>(&device));
  second.ClearLog();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  EXPECT_TRUE(second.Calls().empty()) << "unit 0's frame reached unit 1's device:\n" << second.Log();
  EXPECT_TRUE(device.Misuses().empty());

  scene->ReleaseDeviceResources();
  scene->device = &second;
  scene->OnUnitSelected(1);
  scene->ReleaseDeviceResources();
  EXPECT_EQ(second.LiveObjectCount(), 0u) << second.LiveObjects();
  EXPECT_TRUE(second.Misuses().empty());
  scene->device = &device;
  scene->OnUnitSelected(0);
}

}  // namespace
