// The update half of every frame, in the display's order.
#include "scene/frame_update.h"

#include "base/random_source.h"
#include "fireworks/emitter.h"
#include "scene/scene_constants.h"
#include "water/water_surface.h"

// Advances the simulation in a fixed order: UpdateFrame adds the opening drops, runs
// AdvanceSimulation, then may add one more. The reflection comes last, so the cube shows the
// sparks where this frame draws them.
HRESULT AdvanceSimulation(const FrameSimulation& simulation, FrameUpdateHooks& hooks) {
  const D3DXMATRIX& camera = *simulation.cameraMatrix;
  hooks.StepWater(D3DXVECTOR3(camera._41, camera._42, camera._43));
  if (simulation.emitters != nullptr) {
    for (unsigned i = 0; i < kEmitterCount; ++i) simulation.emitters[i].Update(simulation.elapsedSeconds);
  }
  return FAILED(hooks.RenderReflection()) ? E_FAIL : S_OK;
}

void UpdateFrame(const FrameSimulation& simulation, FrameUpdateHooks& hooks) {
  if (*simulation.firstFrameDone == 0) {
    for (unsigned i = 0; i < kFirstFrameDrops; ++i) simulation.water->AddRandomDrop();
    *simulation.firstFrameDone = 1;
  }
  AdvanceSimulation(simulation, hooks);
  // Remainders 0 and 1 both pass, so about one frame in 750 adds a drop.
  if (RandomNumber() % kRandomDropOneIn <= 1) simulation.water->AddRandomDrop();
}
