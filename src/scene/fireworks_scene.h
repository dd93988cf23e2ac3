// The one application object: the saver framework specialised with the fireworks display and all it draws.
#pragma once

#include "d3dx/d3dx_math.h"
#include "fireworks/emitter.h"
#include "scene/frame_update.h"
#include "scene/scene_constants.h"
#include "scene/unit_resources.h"
#include "shell/saver_app.h"
#include "water/sky_cube.h"
#include "water/water_surface.h"

class TextFont;
class ID3DXEffect;
class ID3DXRenderToEnvMap;


// Embedded textures (type "DDATA").
constexpr unsigned kWaterTextureResource = 119;
constexpr unsigned kSkyTextureResource = 120;
constexpr unsigned kParticleTextureResource = 122;

class FireworksScene : public SaverApp {
 public:
  FireworksScene();
  ~FireworksScene() override;

  // SaverApp hooks.
  INT_PTR RunConfigDialog() override;
  void LoadSettings() override;
  HRESULT AcceptDeviceCaps(D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT format) override;
  HRESULT InitScene() override;
  HRESULT RestoreDeviceResources() override;
  HRESULT DrawFrame() override;
  HRESULT ReleaseDeviceResources() override;
  // Makes the unit's own set of device resources the scene's current one (one set per screen unit).
  void OnUnitSelected(DWORD unitIndex) override;

  // Configuration dialog: the messages of dialog 106, reached through fireworksScene.
  INT_PTR HandleConfigDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // Frame composition.
  HRESULT AdvanceScene();
  // The state one frame's update advances (UpdateFrame, AdvanceSimulation).
  FrameSimulation Simulation();
  HRESULT RenderReflection();
  HRESULT DrawScene(const D3DXMATRIX& view, bool withWater);
  D3DXMATRIX CubeFaceView(unsigned face) const;

  // Fields, in order.
  WaterSurface water;
  SkyCube sky;
  Emitter* emitters;  // array of kEmitterCount, from RestoreDeviceResources to ReleaseDeviceResources
  float lightDirection[3];
  float lightColor[4];
  IDirect3DTexture8* waterTexture;
  IDirect3DTexture8* skyFaceTextures[kSkyFaceCount];
  IDirect3DCubeTexture8* reflectionCube;
  IDirect3DTexture8* particleTexture;
  ID3DXEffect* waterEffect;
  ID3DXRenderToEnvMap* reflectionRenderer;
  std::int32_t firstFrameDone;
  D3DXMATRIX worldMatrix;
  D3DXMATRIX viewMatrix;
  D3DXMATRIX cameraMatrix;
  D3DXMATRIX projectionMatrix;
  TextFont* font;

  // The resource sets of the screen units; the current unit's set lives in the fields above.
  UnitResources unitResources[kMaxScreenUnits];
  DWORD currentUnit;

 private:
  HRESULT LoadEmbeddedTexture(unsigned resource, IDirect3DTexture8** texture);
  void SetDeviceStates();
  void LendSkyFaces();
  void StoreUnitResources(UnitResources& unit);
  void LoadUnitResources(const UnitResources& unit);
};

// The scene of the process, for the configuration dialog's procedure; set by construction.
extern FireworksScene* fireworksScene;
