// The Linux show's scene state, set up and advanced as the Windows scene does it.
#include "gl/show_scene.h"

#include <ctime>

#include "base/random_source.h"
#include "scene/scene_camera.h"

// Owns the water, the emitters, the camera matrices and the vertex arrays that each frame is
// written into. Init must succeed before the frame calls, because it sizes the arrays that
// StepWater and WriteParticles fill through raw pointers. Update advances the simulation; the
// other two turn its state into vertices.
ShowScene::ShowScene() {
  D3DXMatrixIdentity(&worldMatrix);
  D3DXMatrixIdentity(&cameraMatrix);
  D3DXMatrixIdentity(&viewMatrix);
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
}

ShowScene::~ShowScene() {
  for (Emitter& emitter : emitters) emitter.FreeParticles();
}

HRESULT ShowScene::Init() {
  const HRESULT tables = water.InitTables(kWaterExtent);
  if (FAILED(tables)) return tables;
  cameraMatrix = SceneCameraMatrix();
  D3DXMatrixInverse(&viewMatrix, nullptr, &cameraMatrix);
  waterVertices.assign(water.vertexCount, WaterVertex{});
  particleVertices.assign(kEmitterCount * kParticlesPerEmitter, ParticleVertex{});
  for (Emitter& emitter : emitters) {
    const HRESULT created = emitter.Create(kParticlesPerEmitter);
    // Emitters created before the failure keep their particles until the destructor frees them.
    if (FAILED(created)) return created;
  }
  return S_OK;
}

void ShowScene::Reseed(std::uint32_t seed) {
  // Seeding comes before the launches, so that random numbers they draw follow from seed.
  SeedRandom(seed);
  for (Emitter& emitter : emitters) emitter.Launch();
}

void ShowScene::Update(float elapsedSeconds, FrameUpdateHooks& hooks) {
  UpdateFrame(FrameSimulation{&water, emitters, &firstFrameDone, &cameraMatrix, elapsedSeconds}, hooks);
}

void ShowScene::StepWater(const D3DXVECTOR3& eye) { water.StepInto(eye, waterVertices.data()); }

void ShowScene::WriteParticles() {
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    const Emitter& emitter = emitters[i];
    // Each emitter has a fixed slice, so emitter 2 starts at 2 x kParticlesPerEmitter however few
    // particles the others hold.
    ParticleVertex* out = particleVertices.data() + i * kParticlesPerEmitter;
    const std::uint32_t count = emitter.particles != nullptr ? emitter.particleCount : 0;
    WriteParticleVertices(emitter.particles, count < kParticlesPerEmitter ? count : kParticlesPerEmitter, out);
    pointCounts[i] = count == 0 ? 0 : DrawnPointCount(emitter.burst, count);
  }
}
