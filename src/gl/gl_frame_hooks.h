// The frame update's device steps when OpenGL draws the show: the water's vertices go to one buffer update, the
// reflection cube is drawn by the renderer. Shared by the Linux hack's loop and the web page's.
#pragma once

#include "gl/scene_renderer.h"
#include "scene/frame_update.h"
#include "scene/show_scene.h"

class GlFrameHooks : public FrameUpdateHooks {
 public:
  GlFrameHooks(ShowScene& scene, SceneRenderer& renderer) : scene(&scene), renderer(&renderer) {}
  // The web page makes a new renderer when its context comes back.
  void SetRenderer(SceneRenderer& newRenderer) { renderer = &newRenderer; }
  void StepWater(const D3DXVECTOR3& eye) override {
    scene->StepWater(eye);
    renderer->UploadWater(*scene);
  }
  HRESULT RenderReflection() override {
    scene->WriteParticles();
    renderer->DrawReflection(*scene);
    return S_OK;
  }

 private:
  ShowScene* scene;
  SceneRenderer* renderer;
};
