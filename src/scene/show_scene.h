// The scene state of the GL front ends' show (the Linux hack's, the page's): the water, the eight emitters and the
// fixed camera that the OpenGL renderer draws, set up by the Windows scene's own set-up (scene/show_setup.h). No GL
// call: the renderer reads it, tests run it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result_codes.h"
#include "d3dx/d3dx_math.h"
#include "fireworks/emitter.h"
#include "fireworks/particle_vertex.h"
#include "scene/frame_update.h"
#include "scene/scene_constants.h"
#include "water/water_surface.h"

class ShowScene {
 public:
  // Seeds the random source with the calendar time, as the Windows scene's construction does.
  ShowScene();
  ~ShowScene();  // frees the emitters' particles
  ShowScene(const ShowScene&) = delete;
  ShowScene& operator=(const ShowScene&) = delete;

  // The one-time set-up of the Windows scene and its device restore, without the device: the 200-unit water, the
  // camera and its view, and the eight emitters of 128 particles, launched. E_OUTOFMEMORY or E_FAIL on failure.
  HRESULT Init();
  // Reseeds the random source and relaunches emitters 0 to 7, after Init: the same seed then gives the same show in
  // both builds.
  void Reseed(std::uint32_t seed);
  // One frame's update (first-frame drops, water step into waterVertices, emitters, reflection hook, chance drop).
  // hooks.StepWater should call StepWater below.
  void Update(float elapsedSeconds, FrameUpdateHooks& hooks);
  // The water's step into waterVertices.
  void StepWater(const D3DXVECTOR3& eye);
  // Writes every emitter's particles into particleVertices (emitter i from vertex i * 128) and each emitter's
  // number of points to draw into pointCounts.
  void WriteParticles();

  WaterSurface water;
  Emitter emitters[kEmitterCount];
  std::int32_t firstFrameDone = 0;
  D3DXMATRIX worldMatrix;
  D3DXMATRIX cameraMatrix;
  D3DXMATRIX viewMatrix;
  std::vector<WaterVertex> waterVertices;        // kWaterCellCount, rewritten by every step
  std::vector<ParticleVertex> particleVertices;  // kEmitterCount x kParticlesPerEmitter
  std::uint32_t pointCounts[kEmitterCount] = {};
};
