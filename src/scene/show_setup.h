// The show's set-up, the same in both builds: the calendar-time seed of construction, the one-time scene state (the
// water's tables, the fixed camera and its view), the eight emitters' creation and the reseed of a reproducible run.
// The Windows scene and the Linux show both call these; no device, no GL.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "d3dx/d3dx_math.h"
#include "fireworks/emitter.h"
#include "water/water_surface.h"

// Seeds the random source with the calendar time (seconds), as constructing the scene does.
void SeedWithCalendarTime();
// The one-time set-up: the water's tables for its 200-unit extent, the fixed camera matrix and the view (its
// inverse). The water's error (E_OUTOFMEMORY) on failure.
HRESULT SetUpSceneState(WaterSurface& water, D3DXMATRIX* cameraMatrix, D3DXMATRIX* viewMatrix);
// Creates the kEmitterCount emitters of `emitters` with kParticlesPerEmitter particles each, which launches them.
// The first failure's code.
HRESULT CreateSceneEmitters(Emitter* emitters);
// Reseeds the random source and relaunches the kEmitterCount emitters: after the set-up, the same seed gives the
// same show in both builds.
void ReseedScene(std::uint32_t seed, Emitter* emitters);
