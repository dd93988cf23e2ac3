// FireworksScene: construction, the device-capability rule, the one-time scene set-up and the per-unit resource sets.
#include "scene/fireworks_scene.h"

#include <commctrl.h>

#include <cstring>

#include "device/text_font.h"
#include "scene/scene_camera.h"
#include "scene/scene_lighting.h"
#include "scene/show_setup.h"

// Sets up the one scene object, decides whether a device can show the display, and swaps each
// screen unit's device resources in and out. The current unit's resources live in the scene's own
// fields, so the drawing methods need no unit index. OnUnitSelected saves those fields to the old
// unit's slot, then fills them from the new one's. The store and load methods must cover the same
// fields, or one unit would draw with another's objects. The camera matrices and firstFrameDone
// are in no set, so the units share them.
FireworksScene* fireworksScene = nullptr;

namespace {

constexpr char kRegistryPath[] = "Software\\Varnok\\Lumiflare Demo";
constexpr UINT kDisplayNameString = 1000;

}  // namespace

FireworksScene::FireworksScene()
    : SaverApp(),
      water(),
      sky(),
      emitters(nullptr),
      lightDirection{kLightDirection[0], kLightDirection[1], kLightDirection[2]},
      lightColor{kLightDiffuse[0], kLightDiffuse[1], kLightDiffuse[2], kLightDiffuse[3]},
      waterTexture(nullptr),
      skyFaceTextures{},
      reflectionCube(nullptr),
      particleTexture(nullptr),
      waterEffect(nullptr),
      reflectionRenderer(nullptr),
      firstFrameDone(0),
      worldMatrix(),
      viewMatrix(),
      cameraMatrix(),
      projectionMatrix(),
      font(nullptr),
      unitResources{},
      currentUnit(0) {
  fireworksScene = this;
  InitCommonControls();
  // strncpy writes no terminator when it cuts the source short, so the last character is set by
  // hand.
  std::strncpy(registryPath, kRegistryPath, kRegistryPathLength - 1);
  registryPath[kRegistryPathLength - 1] = '\0';
  LoadStringA(GetModuleHandleA(nullptr), kDisplayNameString, displayName, kDisplayNameLength);
  useDepthBuffer = TRUE;
  D3DXMatrixIdentity(&worldMatrix);
  D3DXMatrixIdentity(&viewMatrix);
  D3DXMatrixIdentity(&cameraMatrix);
  D3DXMatrixIdentity(&projectionMatrix);
  SeedWithCalendarTime();
}

FireworksScene::~FireworksScene() {
  // Clears the pointer only if it still names this object, so destroying an older scene leaves a
  // newer one reachable. The dialog procedure tests for null.
  if (fireworksScene == this) fireworksScene = nullptr;
}

void FireworksScene::LoadSettings() {}

HRESULT FireworksScene::AcceptDeviceCaps(D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT) {
  if (caps == nullptr) return E_FAIL;
  // Point size counts only when the hardware may process vertices: a MaxPointSize of 1.0 is
  // refused with hardware or mixed processing but accepted with software processing.
  const bool hardwareVertices =
      (behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) != 0;
  // Each test names a state the display relies on: additive sprites, point sizes, the sky's texture stage, the
  // reflection cube.
  const bool accepted = (caps->SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) != 0 &&
                        (caps->DestBlendCaps & D3DPBLENDCAPS_ONE) != 0 &&
                        (!hardwareVertices || caps->MaxPointSize > 1.0f) &&
                        (caps->TextureOpCaps & D3DTEXOPCAPS_SELECTARG1) != 0 &&
                        (caps->TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0;
  return accepted ? S_OK : E_FAIL;
}

HRESULT FireworksScene::InitScene() {
  const HRESULT state = SetUpSceneState(water, &cameraMatrix, &viewMatrix);
  if (FAILED(state)) return state;
  sky.SetSize(kSkyEdge);
  return S_OK;
}

D3DXMATRIX FireworksScene::CubeFaceView(unsigned face) const { return CubeFaceLookAt(face); }

void FireworksScene::OnUnitSelected(DWORD unitIndex) {
  // An index outside the array is ignored and the current set stays in use.
  if (unitIndex >= kMaxScreenUnits || unitIndex == currentUnit) return;
  // The store must come first: while a unit is current its slot may be stale, and loading would
  // overwrite the only up-to-date pointers.
  StoreUnitResources(unitResources[currentUnit]);
  LoadUnitResources(unitResources[unitIndex]);
  currentUnit = unitIndex;
}

// Lends the face textures to the sky in its face order, which differs from the order the scene keeps them in.
void FireworksScene::LendSkyFaces() {
  sky.SetFaces(skyFaceTextures[1], skyFaceTextures[0], skyFaceTextures[3], skyFaceTextures[2], skyFaceTextures[4],
               skyFaceTextures[5]);
}

void FireworksScene::StoreUnitResources(UnitResources& unit) {
  // Plain pointer copies without AddRef: a slot and the fields stand for one reference, so an
  // object must be released through just one of them.
  unit.emitters = emitters;
  unit.waterTexture = waterTexture;
  for (unsigned i = 0; i < kSkyFaceCount; ++i) unit.skyFaceTextures[i] = skyFaceTextures[i];
  unit.reflectionCube = reflectionCube;
  unit.particleTexture = particleTexture;
  unit.waterEffect = waterEffect;
  unit.reflectionRenderer = reflectionRenderer;
  unit.font = font;
  unit.waterDevice = water.device;
  unit.waterIndexBuffer = water.indexBuffer;
  unit.waterVertexBuffer = water.vertexBuffer;
  unit.skyDevice = sky.device;
}

void FireworksScene::LoadUnitResources(const UnitResources& unit) {
  emitters = unit.emitters;
  waterTexture = unit.waterTexture;
  for (unsigned i = 0; i < kSkyFaceCount; ++i) skyFaceTextures[i] = unit.skyFaceTextures[i];
  reflectionCube = unit.reflectionCube;
  particleTexture = unit.particleTexture;
  waterEffect = unit.waterEffect;
  reflectionRenderer = unit.reflectionRenderer;
  font = unit.font;
  water.device = unit.waterDevice;
  water.indexBuffer = unit.waterIndexBuffer;
  water.vertexBuffer = unit.waterVertexBuffer;
  sky.SetDevice(unit.skyDevice);
  // The sky still holds the previous unit's faces here, so they are lent again once
  // skyFaceTextures has been refilled.
  LendSkyFaces();
}
