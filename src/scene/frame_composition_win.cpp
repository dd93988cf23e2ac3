// FireworksScene's frame: the update, the reflection cube's six faces, the scene draw per view and the overlay.
#include "d3dx/d3dx.h"
#include "device/text_font.h"
#include "scene/fireworks_scene.h"
#include "scene/overlay_layout.h"
#include "scene/scene_camera.h"
#include "scene/water_effect_names.h"

namespace {

// The update's device steps on this build: the water's step fills its vertex buffer; the cube is drawn through
// the reflection renderer.
class DeviceFrameHooks : public FrameUpdateHooks {
 public:
  explicit DeviceFrameHooks(FireworksScene& scene) : scene(scene) {}
  void StepWater(const D3DXVECTOR3& eye) override { scene.water.Step(eye); }
  HRESULT RenderReflection() override { return scene.RenderReflection(); }

 private:
  FireworksScene& scene;
};

}  // namespace

FrameSimulation FireworksScene::Simulation() {
  return FrameSimulation{&water, emitters, &firstFrameDone, &cameraMatrix, elapsedTime};
}

HRESULT FireworksScene::DrawFrame() {
  DeviceFrameHooks hooks(*this);
  UpdateFrame(Simulation(), hooks);

  const HRESULT begun = device->BeginScene();
  if (FAILED(begun)) return begun;
  DrawScene(viewMatrix, true);
  if (showStats && font != nullptr) {
    font->DrawString(kOverlayX, kFrameLineY, kOverlayColour, frameStatsText, 0);
    font->DrawString(kOverlayX, kDeviceLineY, kOverlayColour, deviceStatsText, 0);
  }
  const HRESULT ended = device->EndScene();
  return FAILED(ended) ? ended : S_OK;
}

HRESULT FireworksScene::AdvanceScene() {
  DeviceFrameHooks hooks(*this);
  return AdvanceSimulation(Simulation(), hooks);
}

HRESULT FireworksScene::RenderReflection() {
  if (reflectionRenderer == nullptr) return E_FAIL;
  const HRESULT begun = reflectionRenderer->BeginCube(reflectionCube);
  if (FAILED(begun)) return begun;
  for (unsigned face = 0; face < kCubeFaceCount; ++face) {
    reflectionRenderer->Face(static_cast<D3DCUBEMAP_FACES>(face));
    DrawScene(ReflectionFaceView(viewMatrix, face), false);
  }
  reflectionRenderer->End();
  return S_OK;
}

HRESULT FireworksScene::DrawScene(const D3DXMATRIX& view, bool withWater) {
  // The screen's projection for every view, the cube faces included: they are looked up through "matBK".
  projectionMatrix = ScreenProjection(backBufferDesc.Width, backBufferDesc.Height);
  device->SetTransform(D3DTS_PROJECTION, &projectionMatrix);

  // The sky is drawn first with the depth test always passing: it rewrites every pixel's colour and depth, in place
  // of a clear.
  const D3DXMATRIX skyView = WithoutTranslation(view);
  device->SetTransform(D3DTS_VIEW, &skyView);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  sky.Render();
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);

  device->SetTransform(D3DTS_VIEW, &viewMatrix);
  if (withWater && waterEffect != nullptr) {
    if (waterEffect->IsParameterUsed(kReflectionTransformParameter)) {
      const D3DXMATRIX lookup = ReflectionLookup(cameraMatrix);
      waterEffect->SetMatrix(kReflectionTransformParameter, &lookup);
    }
    UINT passes = 0;
    if (SUCCEEDED(waterEffect->Begin(&passes, 0))) {
      for (UINT pass = 0; pass < passes; ++pass) {
        waterEffect->Pass(pass);
        water.Render();
      }
      waterEffect->End();
    }
  }

  device->SetTransform(D3DTS_VIEW, &view);
  if (emitters != nullptr) {
    for (unsigned i = 0; i < kEmitterCount; ++i) emitters[i].Render();
  }
  device->SetTransform(D3DTS_VIEW, &viewMatrix);
  return S_OK;
}
