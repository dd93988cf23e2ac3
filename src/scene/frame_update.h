// The update half of every frame, in the display's order, for every build; the steps that touch a device are hooks.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "d3dx/d3dx_math.h"

class Emitter;
class WaterSurface;

// What each build does its own way inside the update.
class FrameUpdateHooks {
 public:
  virtual ~FrameUpdateHooks() = default;
  // One water step seen from eye (world units); where the step's vertices go is the build's.
  virtual void StepWater(const D3DXVECTOR3& eye) = 0;
  // Redraws the six faces of the reflection cube with the sky and the sparks; a failure is returned.
  virtual HRESULT RenderReflection() = 0;
};

// The simulated state of the display that one frame's update advances (all borrowed).
struct FrameSimulation {
  WaterSurface* water;
  Emitter* emitters;  // kEmitterCount of them, or null before they exist
  std::int32_t* firstFrameDone;
  const D3DXMATRIX* cameraMatrix;  // the eye is its fourth row
  float elapsedSeconds;            // since the previous frame
};

// The water's step with the eye, Update of every emitter in index order with the elapsed time, then the reflection.
// E_FAIL when the reflection fails, else S_OK.
HRESULT AdvanceSimulation(const FrameSimulation& simulation, FrameUpdateHooks& hooks);

// A frame's whole update: 100 drops on the very first frame (never again), AdvanceSimulation (its result is not
// acted on), then one more drop when RandomNumber() % 1500 is 0 or 1. That drop shows from the next step on.
void UpdateFrame(const FrameSimulation& simulation, FrameUpdateHooks& hooks);
