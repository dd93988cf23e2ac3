// The Linux show's scene state, set up (scene/show_setup.h, as the Windows scene) and advanced as the Windows scene
// advances it.
#include "scene/show_scene.h"

#include "scene/show_setup.h"

// Keeps the show's simulation state and turns it into vertex arrays for drawing. Init has to
// succeed before Update or WriteParticles, because it sizes the arrays that are later filled
// through raw pointers. Each frame, Update advances the state through the shared frame update, and
// WriteParticles then copies the emitters out.
ShowScene::ShowScene() {
  D3DXMatrixIdentity(&worldMatrix);
  D3DXMatrixIdentity(&cameraMatrix);
  D3DXMatrixIdentity(&viewMatrix);
  SeedWithCalendarTime();
}

ShowScene::~ShowScene() {
  for (Emitter& emitter : emitters) emitter.FreeParticles();
}

HRESULT ShowScene::Init() {
  const HRESULT state = SetUpSceneState(water, &cameraMatrix, &viewMatrix);
  if (FAILED(state)) return state;
  waterVertices.assign(water.vertexCount, WaterVertex{});
  particleVertices.assign(kEmitterCount * kParticlesPerEmitter, ParticleVertex{});
  return CreateSceneEmitters(emitters);
}

void ShowScene::Reseed(std::uint32_t seed) { ReseedScene(seed, emitters); }

void ShowScene::Update(float elapsedSeconds, FrameUpdateHooks& hooks) {
  UpdateFrame(FrameSimulation{&water, emitters, &firstFrameDone, &cameraMatrix, elapsedSeconds}, hooks);
}

void ShowScene::StepWater(const D3DXVECTOR3& eye) { water.StepInto(eye, waterVertices.data()); }

void ShowScene::WriteParticles() {
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    const Emitter& emitter = emitters[i];
    ParticleVertex* out = particleVertices.data() + i * kParticlesPerEmitter;
    const std::uint32_t count = emitter.particles != nullptr ? emitter.particleCount : 0;
    // The clamp keeps each emitter inside its own slice of the shared array: with 128 particles
    // each, emitter 2 starts at vertex 256 and must stop before 384.
    WriteParticleVertices(emitter.particles, count < kParticlesPerEmitter ? count : kParticlesPerEmitter, out);
    pointCounts[i] = count == 0 ? 0 : DrawnPointCount(emitter.burst, count);
  }
}
