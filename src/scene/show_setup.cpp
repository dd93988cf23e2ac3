// The show's set-up shared by the Windows scene and the Linux show.
#include "scene/show_setup.h"

#include <ctime>

#include "base/random_source.h"
#include "scene/scene_camera.h"
#include "scene/scene_constants.h"

// Prepares the state a show starts from, in steps the caller runs in order: seed, water and
// camera, then emitters.
void SeedWithCalendarTime() { SeedRandom(static_cast<std::uint32_t>(std::time(nullptr))); }

HRESULT SetUpSceneState(WaterSurface& water, D3DXMATRIX* cameraMatrix, D3DXMATRIX* viewMatrix) {
  const HRESULT tables = water.InitTables(kWaterExtent);
  if (FAILED(tables)) return tables;
  *cameraMatrix = SceneCameraMatrix();
  // Inverts the matrix just stored, so the assignment must come first; the null argument declines
  // the determinant.
  D3DXMatrixInverse(viewMatrix, nullptr, cameraMatrix);
  return S_OK;
}

HRESULT CreateSceneEmitters(Emitter* emitters) {
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    const HRESULT created = emitters[i].Create(kParticlesPerEmitter);
    // Emitters created before the failure stay as they are for the caller to free.
    if (FAILED(created)) return created;
  }
  return S_OK;
}

void ReseedScene(std::uint32_t seed, Emitter* emitters) {
  SeedRandom(seed);
  for (unsigned i = 0; i < kEmitterCount; ++i) emitters[i].Launch();
}
