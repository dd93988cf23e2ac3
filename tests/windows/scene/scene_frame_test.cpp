// FireworksScene on the recording device, plain and pure: caps rule, restore and release with the states, pools and
// the reflection cube's fallback, the order and transforms of one frame, and the random drop's chance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/random_source.h"
#include "device/text_font.h"
#include "scene/fireworks_scene.h"
#include "scene/scene_camera.h"
#include "scene/show_scene.h"
#include "scene/show_setup.h"
#include "support/fake_direct3d.h"
#include "support/recording_device.h"

namespace {

// Caps that pass every test of the rule.
D3DCAPS8 SceneCaps() {
  // Starts from the fake adapter's own caps and ORs the needed bits in, so a test can switch off
  // one feature and know that this alone changed the answer. The 64-pixel point size is well above
  // the 1 pixel that the caps test uses as its low case.
  D3DCAPS8 caps = fake::HardwareCaps(D3DDEVTYPE_HAL);
  caps.SrcBlendCaps |= D3DPBLENDCAPS_SRCALPHA;
  caps.DestBlendCaps |= D3DPBLENDCAPS_ONE;
  caps.TextureOpCaps |= D3DTEXOPCAPS_SELECTARG1;
  caps.TextureCaps |= D3DPTEXTURECAPS_CUBEMAP;
  caps.MaxPointSize = 64.0f;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  return caps;
}

// Compares bytes, not values with a tolerance: 0.0 and -0.0 count as different, and so does a
// rounding difference in the last bit. A match therefore means that both matrices came from the
// same arithmetic on the same inputs. D3DXMATRIX adds no data to D3DMATRIX, so the size of the
// base covers both.
bool SameMatrix(const D3DMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof(D3DMATRIX)) == 0; }

// A scene on one recording device (plain or pure) with a back buffer twice as wide as high. Every test ends with
// no broken rule and no refused call.
class SceneOnFakeDevice : public ::testing::TestWithParam<fake::DeviceMode> {
 protected:
  // Stops after InitScene and leaves the restore to each test, because several tests must script
  // failures on the device before the first resource is created. The 800 by 400 back buffer gives
  // the 2:1 shape that the projection test relies on.
  void SetUp() override {
    Prepare(device);
    scene = std::make_unique<FireworksScene>();
    scene->device = &device;
    scene->backBufferDesc.Width = 800;
    scene->backBufferDesc.Height = 400;
    scene->backBufferDesc.Format = D3DFMT_X8R8G8B8;
    ASSERT_EQ(scene->InitScene(), S_OK);
  }

  // Separate from SetUp so that a test with a second device can give it the same caps and the same
  // Direct3D object.
  void Prepare(fake::RecordingDevice& target) {
    target.caps = SceneCaps();
    target.direct3d = &direct3d;
  }

  // For tests that look only at what a frame does: clearing the log here keeps the calls of the
  // restore out of their counts. A failed ASSERT in this helper ends the helper alone, and the
  // calling test runs on with the failure recorded.
  void Restore() {
    ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
    device.ClearLog();
  }

  // The release must come before the count, which expects that nothing created on the device is
  // still alive. A test may have released already, since a second release makes no device calls.
  // Objects that a test creates on this device by other means must be gone by now as well.
  void TearDown() override {
    scene->ReleaseDeviceResources();
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    EXPECT_EQ(device.RuleBreaks(), "");
    scene.reset();
  }

  // The frame's draws in order, one word each: "scene" for BeginScene, "end", "target" for a render-target
  // change, "sky" for a run of sky faces, "water" per water pass, "sprites" for a run of emitter draws, "text".
  std::vector<std::string> DrawOrder(const fake::RecordingDevice& target) const {
    std::vector<std::string> order;
    // Collapsing merges a word only with the word just before it. Six sky faces in a row become
    // one "sky", but a sky drawn after "sprites" starts a new entry. Water and text are added
    // uncollapsed, so that a missing or doubled pass shows up in the list.
    auto add = [&order](const char* word, bool collapse) {
      if (!collapse || order.empty() || order.back() != word) order.push_back(word);
    };
    // Calls that match no case, such as state changes, add nothing and so do not split a run:
    // eight emitter draws with SetTexture calls between them still read as one "sprites".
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

  // The declaration order matters, since members are destroyed in reverse: the scene goes first,
  // then the device it points to, then the Direct3D object the device points to.
  fake::FakeDirect3D direct3d;
  fake::RecordingDevice device{GetParam().behaviorFlags};
  std::unique_ptr<FireworksScene> scene;
};

TEST(SceneCapsRule, AcceptsOnlyDevicesWithTheFeaturesTheDisplayUses) {
  FireworksScene scene;
  // Each drop column is a mask of bits to take away from the full caps, and 0 takes nothing. A
  // failing row differs from an accepted one in a single feature, so its E_FAIL can be put down to
  // that feature. One-pixel points are accepted with software vertex processing but refused with
  // hardware or mixed processing.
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
    // Fresh caps for each row, so that a bit removed by one row is back for the next.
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
  // Constructing the object is enough to make the global pointer refer to it; this is checked
  // before InitScene runs.
  EXPECT_EQ(fireworksScene, &scene);
  ASSERT_EQ(scene.InitScene(), S_OK);
  // Element _42 is the vertical translation of a row-vector matrix, so the camera stands 5 units
  // up. The reference water in later tests is stepped with the same point, (0, 5, 0).
  EXPECT_EQ(scene.cameraMatrix._42, 5.0f);
  EXPECT_EQ(scene.water.size, 200.0f);
  EXPECT_EQ(scene.sky.size, 1000.0f);
}

TEST_P(SceneOnFakeDevice, RestoreCreatesEveryResourceAndSetsTheStates) {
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
  // The sky's slots do not follow the order of the loaded textures: slot 0 shows texture 1 and
  // slot 2 shows texture 3. Sorting either array to match the other would put pictures on the
  // wrong sides of the sky.
  EXPECT_EQ(scene->sky.faceTextures[0], scene->skyFaceTextures[1]);
  EXPECT_EQ(scene->sky.faceTextures[2], scene->skyFaceTextures[3]);
  // The emitters share one particle texture, compared here by pointer, while each has its own 128
  // particles.
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    EXPECT_EQ(scene->emitters[i].particleCount, 128u);
    EXPECT_EQ(scene->emitters[i].texture, scene->particleTexture);
  }
  const fake::RecordedCall* cube = device.Find("CreateCubeTexture");
  ASSERT_NE(cube, nullptr);
  // Arguments count from 0 in the order of the Direct3D call: edge length, levels, usage, format,
  // pool. The format must be that of the back buffer set in SetUp.
  EXPECT_EQ(cube->Arg(0), 128u);
  EXPECT_EQ(cube->Arg(2), static_cast<std::uintptr_t>(D3DUSAGE_RENDERTARGET));
  EXPECT_EQ(cube->Arg(3), static_cast<std::uintptr_t>(D3DFMT_X8R8G8B8));
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } states[] = {{D3DRS_LIGHTING, FALSE},       {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_CULLMODE, D3DCULL_CW},
                {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_ALPHABLENDENABLE, FALSE}};
  for (const auto& s : states) EXPECT_EQ(device.RenderState(s.state), s.value) << "render state " << s.state;
  // Disabling the colour operation of stage 1 ends the texture cascade after stage 0.
  EXPECT_EQ(device.StageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(device.StageState(0, D3DTSS_MIPFILTER), static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_TRUE(SameMatrix(device.Transform(D3DTS_VIEW), scene->viewMatrix));
}

// The plain cube that replaces a refused render-target cube is never drawn into: its faces are made black once.
TEST_P(SceneOnFakeDevice, APlainReflectionCubeGetsBlackFacesAndTheWaterReflectsIt) {
  // Scripted before the restore and good for one call only, so the render-target cube is refused
  // and the next creation goes through.
  device.FailNext("CreateCubeTexture", D3DERR_NOTAVAILABLE);  // the render-target cube
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  ASSERT_NE(scene->reflectionCube, nullptr);
  const std::vector<const fake::RecordedCall*> cubes = device.CallsNamed("CreateCubeTexture");
  // Refused calls are logged too, so index 0 is the refused cube, index 1 the plain one that
  // stays, and index 2 the source its black faces are copied from. UpdateTexture needs a
  // system-memory source and a default-pool destination of the same format, which is why pools and
  // formats are checked below.
  ASSERT_EQ(cubes.size(), 3u) << "refused, plain, and the black system-memory source";
  EXPECT_EQ(cubes[1]->Arg(2), 0u) << "the plain cube has usage 0";
  EXPECT_EQ(cubes[1]->Arg(4), static_cast<std::uintptr_t>(D3DPOOL_DEFAULT));
  EXPECT_EQ(cubes[2]->Arg(4), static_cast<std::uintptr_t>(D3DPOOL_SYSTEMMEM));
  EXPECT_EQ(cubes[2]->Arg(3), cubes[1]->Arg(3)) << "the source has the cube's format";
  const fake::RecordedCall* update = device.Find("UpdateTexture");
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->Arg(1), reinterpret_cast<std::uintptr_t>(scene->reflectionCube));
  auto* cube = static_cast<fake::FakeCubeTexture*>(scene->reflectionCube);
  for (UINT face = 0; face < 6; ++face) {
    const std::vector<BYTE>& texels = cube->Face(face, 0)->bytes;
    // One face is 128 * 128 texels of 4 bytes, 65536 bytes in all. The size is asserted first
    // because all_of is true for an empty range, so a face without storage would otherwise pass as
    // black.
    ASSERT_EQ(texels.size(), 128u * 128u * 4u);
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](BYTE b) { return b == 0; })) << "face " << face;
  }
  // The terms add up to 22. The temporary system-memory cube would make it 23, so this also proves
  // that the restore let go of it.
  EXPECT_EQ(device.LiveObjectCount(), 1u + 6u + 2u + 1u + 1u + 2u + 8u + 1u)
      << "cube, sky faces, water and particle textures, font texture and buffer, renderer's depth, water buffers, "
         "emitter buffers; no system-memory cube left\n"
      << device.LiveObjects();

  device.ClearLog();
  EXPECT_EQ(scene->DrawFrame(), S_OK);
  // Follows the texture bound to stage 0 and stops at the second water draw, so that the value
  // left is what that draw sampled. Without the break, the sprites drawn later would replace it
  // with their own texture.
  IDirect3DBaseTexture8* reflected = nullptr;
  int waterDraws = 0;
  for (const fake::RecordedCall& call : device.Calls()) {
    if (call.method == "SetTexture" && call.Arg(0) == 0) {
      reflected = reinterpret_cast<IDirect3DBaseTexture8*>(call.Arg(1));
    }
    if (call.method == "DrawIndexedPrimitive" && ++waterDraws == 2) break;
  }
  EXPECT_EQ(reflected, static_cast<IDirect3DBaseTexture8*>(scene->reflectionCube)) << "the second pass samples it";
  EXPECT_EQ(device.CountOf("SetRenderTarget"), 0) << "nothing renders into it";
}

TEST_P(SceneOnFakeDevice, APlainCubeThatCannotBeMadeBlackIsDropped) {
  // Two failures in a row: the render-target cube is refused, the plain cube is created, and then
  // the copy that would blacken it fails. The restore still succeeds, without a cube. The
  // live-object count in TearDown checks that neither the plain cube nor its source was left
  // behind.
  device.FailNext("CreateCubeTexture", D3DERR_NOTAVAILABLE);
  device.FailNext("UpdateTexture", D3DERR_INVALIDCALL);
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  EXPECT_EQ(scene->reflectionCube, nullptr) << "no cube rather than undefined texels";
  device.ClearLog();
  EXPECT_EQ(scene->DrawFrame(), S_OK);
  // The water keeps both of its draws when there is no cube to reflect.
  EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 2);
}

TEST_P(SceneOnFakeDevice, RestoreGoesOnWithoutTheCubeAndTheFrameStillDraws) {
  // The count of 2 refuses both the render-target cube and the plain one. Exactly two creations
  // are then logged, because without a plain cube there is nothing to blacken and no source cube
  // is asked for.
  device.FailNext("CreateCubeTexture", D3DERR_OUTOFVIDEOMEMORY, 2);
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  EXPECT_EQ(scene->reflectionCube, nullptr);
  EXPECT_EQ(device.CountOf("CreateCubeTexture"), 2);
  // The second argument picks an occurrence counted from 0, so 1 is the retry.
  const fake::RecordedCall* retry = device.Find("CreateCubeTexture", 1);
  EXPECT_EQ(retry->Arg(2), 0u);  // the second try without render-target usage
  device.ClearLog();
  EXPECT_EQ(scene->DrawFrame(), S_OK);
  // No "target" and no extra "scene" before the main view: without a cube the faces are not drawn
  // at all.
  EXPECT_EQ(DrawOrder(device), (std::vector<std::string>{"scene", "sky", "water", "water", "sprites", "end"}));
}

TEST_P(SceneOnFakeDevice, ReleaseTwiceDoesNothingTheSecondTime) {
  Restore();
  EXPECT_EQ(scene->ReleaseDeviceResources(), S_OK);
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
  EXPECT_EQ(scene->font, nullptr);
  EXPECT_EQ(scene->emitters, nullptr);
  EXPECT_EQ(scene->water.device, nullptr);
  device.ClearLog();
  EXPECT_EQ(scene->ReleaseDeviceResources(), S_OK);
  // An empty log is a stronger check than a zero object count: the second release must not reach
  // the device even for a harmless call.
  EXPECT_TRUE(device.Calls().empty()) << device.Log();
}

TEST_P(SceneOnFakeDevice, AFailedRestoreDrawsSafelyAndLeavesNothingBehindAfterRelease) {
  const char* failures[] = {"CreateIndexBuffer", "CreateVertexBuffer", "CreateDepthStencilSurface", "CreateTexture"};
  for (const char* method : failures) {
    // Refuses each call of this method until ClearScript, so a retry inside the restore fails as
    // well. The script is cleared before the frame is drawn, so that the frame meets a working
    // device and only the resources are incomplete.
    device.FailAlways(method, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(FAILED(scene->RestoreDeviceResources())) << method;
    device.ClearScript();
    // The render pass still draws in the pass whose restore failed: the frame skips what is missing.
    scene->DrawFrame();
    // Checked in each round, although TearDown checks it too, so that the failure names the method
    // whose refusal led to it.
    EXPECT_EQ(device.RuleBreaks(), "") << method;
    scene->ReleaseDeviceResources();
    EXPECT_EQ(device.LiveObjectCount(), 0u) << method << "\n" << device.LiveObjects();
  }
  // A restore after a failed one (without a release between) replaces the leftovers instead of leaking them.
  device.FailNext("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY);
  // This time no release follows the failure. The second restore finds whatever the first one had
  // created before the index buffer was refused, and the final count of 0 shows that none of it
  // was lost.
  EXPECT_TRUE(FAILED(scene->RestoreDeviceResources()));
  EXPECT_EQ(scene->RestoreDeviceResources(), S_OK);
  scene->ReleaseDeviceResources();
  EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
}

// The Linux show is set up by the same calls (scene/show_setup.h): the same water, camera and view, and after the same
// reseed the same launched rockets, particle for particle.
TEST_P(SceneOnFakeDevice, TheLinuxShowHasTheSameSetUpAndReseed) {
  Restore();
  ShowScene show;
  // In this build an emitter's creation also makes its vertex buffer, on a device.
  for (Emitter& emitter : show.emitters) emitter.SetDevice(&device);
  ASSERT_EQ(show.Init(), S_OK);
  EXPECT_EQ(show.water.size, scene->water.size);
  EXPECT_TRUE(SameMatrix(show.cameraMatrix, scene->cameraMatrix));
  EXPECT_TRUE(SameMatrix(show.viewMatrix, scene->viewMatrix));
  // Both sides are reseeded with the same number just before the comparison, so the particles from
  // their earlier launches do not matter.
  ReseedScene(20261218, scene->emitters);
  show.Reseed(20261218);
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    const Emitter& windows = scene->emitters[i];
    const Emitter& shown = show.emitters[i];
    // An ASSERT, because the memcmp below reads as many particles from both arrays as the Windows
    // emitter has.
    ASSERT_EQ(shown.particleCount, windows.particleCount) << "emitter " << i;
    EXPECT_EQ(shown.pattern, windows.pattern) << "emitter " << i;
    EXPECT_EQ(std::memcmp(shown.particles, windows.particles, windows.particleCount * sizeof(Particle)), 0)
        << "emitter " << i;
  }
  // Another seed launches other rockets.
  show.Reseed(20261219);
  // One particle is enough to show a difference. It also guards the loop above, which would pass
  // if the reseed ignored its seed and launched the same rockets each time.
  EXPECT_NE(std::memcmp(show.emitters[0].particles, scene->emitters[0].particles, sizeof(Particle)), 0);
  // These vertex buffers were created on the fixture's device, and TearDown expects no live object
  // there.
  for (Emitter& emitter : show.emitters) emitter.ReleaseVertexBuffer();
}

TEST_P(SceneOnFakeDevice, AFrameDrawsSixFacesThenTheMainView) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  // The six faces share one BeginScene, so "scene" stands once in front of them, and each face
  // then starts with its own change of render target.
  std::vector<std::string> expected = {"scene"};
  for (int face = 0; face < 6; ++face) {
    expected.insert(expected.end(), {"target", "sky", "sprites"});
  }
  // End closes the faces' scene, then puts the screen's render target back.
  expected.insert(expected.end(), {"end", "target", "scene", "sky", "water", "water", "sprites", "end"});
  EXPECT_EQ(DrawOrder(device), expected);
  // Six cube faces and the main view make seven views: 7 * 6 = 42 sky draws and 7 * 8 = 56 emitter
  // draws. Overlay text is also drawn with DrawPrimitive, so it would push the second count above
  // 56.
  EXPECT_EQ(device.CountOf("DrawPrimitiveUP"), 7 * 6);  // six sky faces in each of the seven views
  EXPECT_EQ(device.CountOf("DrawPrimitive"), 7 * 8);    // eight emitters in each view
  for (const fake::RecordedCall& call : device.Calls()) {
    EXPECT_TRUE(SUCCEEDED(call.result)) << "a refused call: " << call.Describe();
  }
  EXPECT_EQ(device.RuleBreaks(), "");
  EXPECT_EQ(device.CurrentRenderTarget(), device.BackBuffer()) << "the cube renderer gave the screen back";
}

TEST_P(SceneOnFakeDevice, EveryViewUsesTheScreenProjection) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  int projections = 0;
  for (const fake::RecordedCall& call : device.Calls()) {
    if (call.method != "SetTransform" || call.Arg(0) != D3DTS_PROJECTION) continue;
    ++projections;
    // The picture is twice as wide as high, so the horizontal scale must be half the vertical one.
    // This holds for the square cube faces too, since they are drawn with the screen's projection
    // and not with one of their own.
    EXPECT_FLOAT_EQ(call.matrix._11 * 2.0f, call.matrix._22) << "projection " << projections;
    EXPECT_TRUE(SameMatrix(call.matrix, ScreenProjection(800, 400))) << "projection " << projections;
  }
  EXPECT_EQ(projections, 7);
}

TEST_P(SceneOnFakeDevice, TheViewAtEachStepOfEachDraw) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  std::vector<D3DXMATRIX> expected;
  // Each view sets the view matrix four times: without translation for the sky, back to the
  // camera's, the view's own for the sprites, and back to the camera's again. Note that the step
  // after a face's sky is the camera's view and not the face's. Seven views give 28 entries.
  for (unsigned face = 0; face < 6; ++face) {
    const D3DXMATRIX faceView = ReflectionFaceView(scene->viewMatrix, face);
    expected.insert(expected.end(), {WithoutTranslation(faceView), scene->viewMatrix, faceView, scene->viewMatrix});
  }
  expected.insert(expected.end(),
                  {WithoutTranslation(scene->viewMatrix), scene->viewMatrix, scene->viewMatrix, scene->viewMatrix});
  std::vector<D3DMATRIX> views;
  // Replays the log to know which view was in force at each draw. Both draw variables are
  // overwritten as the log goes on, so after the loop they hold the main view's values, the last
  // ones drawn.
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
  // Must stop the test on a mismatch, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(views.size(), expected.size());
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_TRUE(SameMatrix(views[i], expected[i])) << "view " << i;
  // In the main view (the last draws) the sky has no translation and the sprites use the camera's view.
  EXPECT_TRUE(SameMatrix(viewAtSky, WithoutTranslation(scene->viewMatrix)));
  EXPECT_TRUE(SameMatrix(viewAtSprites, scene->viewMatrix));
  EXPECT_TRUE(SameMatrix(device.Transform(D3DTS_VIEW), scene->viewMatrix));
}

TEST_P(SceneOnFakeDevice, TheWatersReflectionPassLooksUpWithTheCameraRotation) {
  Restore();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  // Starts as all zeros, which no lookup with a rotation can equal, so a frame that never sets the
  // transform fails the comparison. The loop stops at the second water draw to keep the value that
  // this pass used.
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

TEST_P(SceneOnFakeDevice, TheFirstFrameDropsOnceBeforeItsStepAndNeverAfterAReset) {
  Restore();
  // A second water surface without a device replays by hand what the first frame should do: 100
  // drops, then one step of the velocities and one of the heights. Dropping after the step would
  // give other heights, so equal cells prove the order.
  WaterSurface reference;
  ASSERT_EQ(reference.InitTables(200.0f), S_OK);
  SeedRandom(1234);
  for (int i = 0; i < 100; ++i) reference.AddRandomDrop();
  reference.StepVelocities();
  std::vector<WaterVertex> vertices(kWaterCellCount);
  reference.StepHeights(D3DXVECTOR3(0, 5, 0), vertices.data());

  // The reference has used up numbers from the shared generator, so it is wound back to the same
  // seed for the scene. With no time elapsed the rockets draw none, and the scene's drops receive
  // exactly the numbers the reference had.
  SeedRandom(1234);
  scene->elapsedTime = 0.0f;
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  EXPECT_EQ(scene->firstFrameDone, 1);
  for (unsigned i = 0; i < kWaterCellCount; ++i) {
    // Exact equality of floats is right here: both surfaces run the same code on the same inputs.
    ASSERT_EQ(scene->water.cells[i].height, reference.cells[i].height) << "cell " << i;
  }
  float moving = 0.0f;
  // Sums absolute values, since rising and falling cells would otherwise cancel out.
  for (unsigned i = 0; i < kWaterCellCount; ++i) moving += std::fabs(scene->water.cells[i].velocity);
  EXPECT_GT(moving, 0.0f) << "the surface moves from the first frame on";

  // A reset: the water keeps its waves and gets no second set of 100 drops.
  scene->ReleaseDeviceResources();
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  // Taken after the restore and before the frame, so the reference starts from the very waves the
  // next frame will step. The mean height is carried from step to step as well and has to be
  // copied with the cells. One plain step must then match; another 100 drops would not.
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

TEST_P(SceneOnFakeDevice, AFailedBeginSceneComesAfterTheUpdate) {
  Restore();
  // Half a second, so that the rocket's height changes visibly within this one frame.
  scene->elapsedTime = 0.5f;
  const float rocketBefore = scene->emitters[0].particles[0].position.y;
  // Fails the second BeginScene, that of the main view. The logged counts then show how far the
  // frame got: the cube's single EndScene, its 6 * 6 = 36 sky draws, and no water draw.
  device.FailCall("BeginScene", 2, D3DERR_INVALIDCALL);  // the first opens the cube faces
  EXPECT_EQ(scene->DrawFrame(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device.CountOf("EndScene"), 1);  // only the cube's
  EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 0);
  EXPECT_EQ(device.CountOf("DrawPrimitiveUP"), 6 * 6);  // the cube map was redrawn
  EXPECT_GT(scene->emitters[0].particles[0].position.y, rocketBefore) << "the rockets moved";
  EXPECT_EQ(scene->firstFrameDone, 1);
  bool waterWritten = false;
  for (const fake::RecordedCall& call : device.Calls()) {
    // Filling the vertex buffer is the trace a water step leaves in the log, so a lock on exactly
    // this buffer counts as the step.
    waterWritten = waterWritten || (call.method == "VertexBuffer.Lock" && call.object == scene->water.vertexBuffer);
  }
  EXPECT_TRUE(waterWritten) << "the water stepped";
}

TEST_P(SceneOnFakeDevice, TheOverlayIsDrawnOnlyWithStatistics) {
  Restore();
  // Both lines are filled in before the run without statistics, so that the missing text there
  // comes from the switch and not from having nothing to print.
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
  // Guards the iterator below, which steps back four entries from the end.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()),
            (std::vector<std::string>{"sprites", "text", "text", "end"}));
  // The buffer holds the second line: yellow, its top-left at (2, 20) less the half-pixel shift.
  auto* fontBuffer = static_cast<fake::FakeVertexBuffer*>(scene->font->vertexBuffer);
  FontVertex topLeft{};
  // Skips one vertex, because the top-left corner is the second of the quad. Expected are 2 - 0.5
  // = 1.5 and 20 - 0.5 = 19.5, the shift that lines texels up with pixels for pre-transformed
  // vertices. The colour is opaque yellow in ARGB order.
  std::memcpy(&topLeft, fontBuffer->bytes.data() + sizeof(FontVertex), sizeof topLeft);
  EXPECT_EQ(topLeft.color, 0xFFFFFF00u);
  EXPECT_FLOAT_EQ(topLeft.x, 1.5f);
  EXPECT_FLOAT_EQ(topLeft.y, 19.5f);
}

// Two screen units: each restores and draws with its own set, and neither touches the other's device.
TEST_P(SceneOnFakeDevice, EachScreenUnitKeepsItsOwnResources) {
  fake::RecordingDevice second{GetParam().behaviorFlags};
  Prepare(second);
  scene->OnUnitSelected(0);
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  // Kept to prove later that going back to unit 0 brings back the same emitters rather than new
  // ones.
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

  // Device and unit are switched together. The check on the sky's device shows that the selection
  // also brings back the parts that hold their own device pointer.
  scene->device = &device;
  scene->OnUnitSelected(0);
  EXPECT_EQ(scene->emitters, firstEmitters);
  EXPECT_EQ(scene->sky.device, static_cast<IDirect3DDevice8*>(&device));
  second.ClearLog();
  ASSERT_EQ(scene->DrawFrame(), S_OK);
  EXPECT_TRUE(second.Calls().empty()) << "unit 0's frame reached unit 1's device:\n" << second.Log();
  EXPECT_EQ(device.RuleBreaks(), "");

  // Each unit's resources are released while that unit and its device are selected, since a
  // release reaches only the current set.
  scene->ReleaseDeviceResources();
  scene->device = &second;
  scene->OnUnitSelected(1);
  scene->ReleaseDeviceResources();
  EXPECT_EQ(second.LiveObjectCount(), 0u) << second.LiveObjects();
  EXPECT_EQ(second.RuleBreaks(), "");
  // Back to unit 0 before the test ends: the second device is a local variable and is gone by the
  // time TearDown releases through the scene's device pointer.
  scene->device = &device;
  scene->OnUnitSelected(0);
}

// One call of the device-state part of the restore, as "Method(arguments)".
std::string Brief(const fake::RecordedCall& call) {
  // Matrices, lights and materials are not among the recorded arguments, so they do not appear in
  // the text and are checked separately. Switching lighting off reads "SetRenderState(137,0)".
  std::string text = call.method + "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) text += (i ? "," : "") + std::to_string(call.Arg(i));
  return text + ")";
}

TEST_P(SceneOnFakeDevice, RestoreSetsTheLightMaterialStatesAndPoolsInTheirOrder) {
  ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
  // The device state the restore sets, in order, leaving out what the font records into its state blocks.
  const std::set<std::string> stateCalls = {"SetLight",     "LightEnable",    "SetMaterial",         "SetVertexShader",
                                            "SetTransform", "SetRenderState", "SetTextureStageState"};
  std::vector<std::string> sequence;
  // Calls between BeginStateBlock and EndStateBlock are stored in the block instead of changing
  // the device, so they are left out of the sequence.
  bool recording = false;
  for (const fake::RecordedCall& call : device.Calls()) {
    if (call.method == "BeginStateBlock") recording = true;
    if (call.method == "EndStateBlock") recording = false;
    if (!recording && stateCalls.count(call.method)) sequence.push_back(Brief(call));
  }
  auto render = [](D3DRENDERSTATETYPE state, DWORD value) {
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
  };
  auto stage = [](DWORD s, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return "SetTextureStageState(" + std::to_string(s) + "," + std::to_string(type) + "," + std::to_string(value) +
           ")";
  };
  std::vector<std::string> expected = {
      "SetLight(0," + std::to_string(D3DLIGHT_DIRECTIONAL) + ")",
      "LightEnable(0,1)",
      "SetMaterial()",
      "SetVertexShader(" + std::to_string(D3DFVF_XYZ) + ")",
      "SetTransform(" + std::to_string(D3DTS_VIEW) + ")",
      "SetTransform(" + std::to_string(D3DTS_WORLD) + ")",
      render(D3DRS_LIGHTING, FALSE),
      render(D3DRS_SPECULARENABLE, FALSE),
      render(D3DRS_ZFUNC, D3DCMP_LESSEQUAL),
      render(D3DRS_CULLMODE, D3DCULL_CW),
      render(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
      render(D3DRS_SRCBLEND, D3DBLEND_ONE),
      render(D3DRS_DESTBLEND, D3DBLEND_ONE),
  };
  // Both stages get the same ten settings, stage 1 included, which also reads coordinate set 0.
  // With the 13 calls above, the full sequence has 33 entries.
  for (DWORD s = 0; s < 2; ++s) {
    expected.insert(expected.end(), {
        stage(s, D3DTSS_COLOROP, D3DTOP_DISABLE),    stage(s, D3DTSS_COLORARG1, D3DTA_TEXTURE),
        stage(s, D3DTSS_COLORARG2, D3DTA_CURRENT),   stage(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
        stage(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),   stage(s, D3DTSS_ALPHAARG2, D3DTA_CURRENT),
        stage(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR),  stage(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
        stage(s, D3DTSS_MIPFILTER, D3DTEXF_POINT),   stage(s, D3DTSS_TEXCOORDINDEX, 0),
    });
  }
  EXPECT_EQ(sequence, expected);
  // The expected sequence contains no call for blending, so this checks that the value in force
  // without one is off.
  EXPECT_EQ(device.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE)) << "blending stays off";
  EXPECT_TRUE(SameMatrix(device.Transform(D3DTS_VIEW), scene->viewMatrix));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_TRUE(SameMatrix(device.Transform(D3DTS_WORLD), identity));

  // Light 0: directional, white diffuse, white specular with alpha 0, direction (2.2, -1, 2), all else zero.
  D3DLIGHT8 light{};
  // The braces zero the fields not named here, so the byte comparison also catches a stray range,
  // attenuation or position. The structure holds only 4-byte fields and has no padding to upset
  // it.
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = {2.2f, -1.0f, 2.0f};
  ASSERT_NE(device.Light(0), nullptr);
  EXPECT_EQ(std::memcmp(device.Light(0), &light, sizeof light), 0) << "light 0, field by field";
  EXPECT_TRUE(device.LightEnabled(0));
  D3DMATERIAL8 material{};
  material.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
  material.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  material.Power = 20.0f;
  EXPECT_EQ(std::memcmp(&device.Material(), &material, sizeof material), 0) << "the material, field by field";

  // Pools: the glyph texture and the eight embedded textures managed (they survive a reset), the cube in the
  // default pool as a render target of the back buffer's format.
  const std::vector<const fake::RecordedCall*> textures = device.CallsNamed("CreateTexture");
  // One font texture, one water, one particle and six sky faces make nine. In this call argument 3
  // is the usage, 4 the format and 5 the pool. The font's size is left out of the 128 check
  // because it is not one of the embedded pictures.
  ASSERT_EQ(textures.size(), 9u) << "font, water, particle, six sky faces";
  EXPECT_EQ(textures[0]->Arg(4), static_cast<std::uintptr_t>(D3DFMT_A4R4G4B4)) << "the font's comes first";
  for (std::size_t i = 0; i < textures.size(); ++i) {
    EXPECT_EQ(textures[i]->Arg(5), static_cast<std::uintptr_t>(D3DPOOL_MANAGED)) << "texture " << i;
    EXPECT_EQ(textures[i]->Arg(3), 0u) << "texture " << i << ": usage 0";
    if (i > 0) EXPECT_EQ(textures[i]->Arg(0), 128u) << "texture " << i;
  }
  const std::vector<const fake::RecordedCall*> cubes = device.CallsNamed("CreateCubeTexture");
  ASSERT_EQ(cubes.size(), 1u);
  const std::uintptr_t cube[] = {128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT};
  for (std::size_t a = 0; a < 5; ++a) EXPECT_EQ(cubes[0]->Arg(a), cube[a]) << "cube argument " << a;
}

// Two chances in 1500 per frame: a seeded run of frames against an independent replay of the frame's draws (one
// chance draw, then the drop's two when RandomNumber() % 1500 is 0 or 1).
TEST_P(SceneOnFakeDevice, ARandomDropFallsWhenTheFramesDrawIsZeroOrOneModulo1500) {
  // At 2 chances in 1500, 900 frames bring 1.2 drops on average, so an arbitrary seed could easily
  // show none. That is why a suitable one is searched for.
  constexpr int kFrames = 900;
  Restore();
  scene->firstFrameDone = 1;  // no seeding drops
  scene->elapsedTime = 0.0f;  // rising rockets stay where they are and draw nothing
  // A seed whose run holds a drop from each of the two residues and a near miss (residue 2), found by the replay.
  std::uint32_t seed = 0;
  int expectedDrops = 0;
  for (std::uint32_t candidate = 1; seed == 0 && candidate < 1000; ++candidate) {
    SeedRandom(candidate);
    // Counts how often the residues 0, 1 and 2 come up. Residue 2 is the near miss: a rule that
    // wrongly let it through would add a drop and be noticed.
    int residues[3] = {};
    for (int frame = 0; frame < kFrames; ++frame) {
      const int draw = RandomNumber() % 1500;
      if (draw <= 2) ++residues[draw];
      if (draw <= 1) {
        // Stand in for the two numbers a drop takes. Without them each later frame of the replay
        // would look at the wrong number.
        RandomNumber();
        RandomNumber();
      }
    }
    if (residues[0] > 0 && residues[1] > 0 && residues[2] > 0) {
      seed = candidate;
      expectedDrops = residues[0] + residues[1];
    }
  }
  ASSERT_NE(seed, 0u);

  WaterSurface reference;
  ASSERT_EQ(reference.InitTables(200.0f), S_OK);
  // Copied before any frame runs, together with the mean height, so that both surfaces start from
  // the same state.
  std::copy(scene->water.cells, scene->water.cells + kWaterCellCount, reference.cells);
  reference.meanHeight = scene->water.meanHeight;
  std::vector<WaterVertex> vertices(kWaterCellCount);
  SeedRandom(seed);
  int replayedDrops = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    reference.StepVelocities();
    reference.StepHeights(D3DXVECTOR3(0, 5, 0), vertices.data());
    // The chance is drawn after the step, as in the scene's frame, so a drop first moves the water
    // in the following frame.
    if (RandomNumber() % 1500 <= 1) {
      ++replayedDrops;
      reference.AddRandomDrop();
    }
  }
  // The search only assumed that a drop takes two numbers, while this replay made real drops.
  // Equal counts support that assumption for the chosen seed.
  ASSERT_EQ(replayedDrops, expectedDrops);
  ASSERT_GE(replayedDrops, 2);

  SeedRandom(seed);
  for (int frame = 0; frame < kFrames; ++frame) {
    ASSERT_EQ(scene->DrawFrame(), S_OK) << "frame " << frame;
    // Keeps the log from growing over 900 frames.
    device.ClearLog();
  }
  for (unsigned i = 0; i < kWaterCellCount; ++i) {
    ASSERT_EQ(scene->water.cells[i].height, reference.cells[i].height)
        << "cell " << i << ": the run's drops differ from the replay's " << replayedDrops;
    ASSERT_EQ(scene->water.cells[i].velocity, reference.cells[i].velocity) << "cell " << i;
  }
  // The run drew exactly the replay's numbers: the next one is the same.
  const int nextAfterRun = RandomNumber();
  SeedRandom(seed);
  for (int frame = 0; frame < kFrames; ++frame) {
    if (RandomNumber() % 1500 <= 1) {
      RandomNumber();
      RandomNumber();
    }
  }
  EXPECT_EQ(nextAfterRun, RandomNumber());
}

// Runs each TEST_P once per device mode, and the mode's behaviour flags reach the devices through
// GetParam(). The two plain TESTs at the top use no device and run once.
INSTANTIATE_TEST_SUITE_P(Devices, SceneOnFakeDevice, ::testing::ValuesIn(fake::kDeviceModes), fake::DeviceModeName());

}  // namespace
