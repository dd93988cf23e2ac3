// A frame's update, shared by both builds: the first frame's drops, the order of the steps, the chance drop.
#include "scene/frame_update.h"

#include <gtest/gtest.h>

#include <string>

#include "base/random_source.h"
#include "fireworks/emitter.h"
#include "scene/scene_camera.h"
#include "scene/scene_constants.h"
#include "water/water_surface.h"

namespace {

class RecordingHooks : public FrameUpdateHooks {
 public:
  explicit RecordingHooks(Emitter* emitters) : emitters(emitters) {}
  void StepWater(const D3DXVECTOR3& eye) override {
    calls += "water ";
    eyes += std::to_string(eye.x) + "," + std::to_string(eye.y) + "," + std::to_string(eye.z);
    // The emitters are updated after the water's step.
    stepBeforeUpdate = emitters[0].timeStep == 0.0f;
  }
  HRESULT RenderReflection() override {
    calls += "reflection ";
    updatedBeforeReflection = emitters[kEmitterCount - 1].timeStep > 0.0f;
    return reflectionResult;
  }
  Emitter* emitters;
  std::string calls, eyes;
  bool stepBeforeUpdate = false, updatedBeforeReflection = false;
  HRESULT reflectionResult = S_OK;
};

class FrameUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(water.InitTables(kWaterExtent), S_OK);
    for (Emitter& emitter : emitters) ASSERT_EQ(emitter.Create(kParticlesPerEmitter), S_OK);
  }
  void TearDown() override {
    for (Emitter& emitter : emitters) emitter.FreeParticles();
  }
  FrameSimulation Simulation() { return FrameSimulation{&water, emitters, &firstFrameDone, &camera, 1.0f / 60.0f}; }

  // Sum of the velocities of every cell: a drop pushes cells down, so it falls with every drop.
  float VelocitySum() const {
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < kWaterCellCount; ++i) sum += water.cells[i].velocity;
    return sum;
  }

  WaterSurface water;
  Emitter emitters[kEmitterCount];
  std::int32_t firstFrameDone = 0;
  D3DXMATRIX camera = SceneCameraMatrix();
};

TEST_F(FrameUpdateTest, StepsTheWaterFromTheEyeThenTheEmittersThenTheReflection) {
  RecordingHooks hooks(emitters);
  EXPECT_EQ(AdvanceSimulation(Simulation(), hooks), S_OK);
  EXPECT_EQ(hooks.calls, "water reflection ");
  EXPECT_EQ(hooks.eyes, "0.000000,5.000000,0.000000");
  EXPECT_TRUE(hooks.stepBeforeUpdate);
  EXPECT_TRUE(hooks.updatedBeforeReflection);
  hooks.reflectionResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(AdvanceSimulation(Simulation(), hooks), E_FAIL) << "a failed reflection is E_FAIL";
}

TEST_F(FrameUpdateTest, TheFirstFrameAloneSeedsTheWaterWithAHundredDrops) {
  RecordingHooks hooks(emitters);
  // The same draws by hand: 100 drops, then what the emitters and the chance drop draw.
  SeedRandom(77);
  UpdateFrame(Simulation(), hooks);
  const float afterFirst = VelocitySum();
  EXPECT_EQ(firstFrameDone, 1);
  EXPECT_LT(afterFirst, 0.0f);

  WaterSurface byHand;
  ASSERT_EQ(byHand.InitTables(kWaterExtent), S_OK);
  SeedRandom(77);
  for (unsigned i = 0; i < kFirstFrameDrops; ++i) byHand.AddRandomDrop();
  float handSum = 0.0f;
  for (std::uint32_t i = 0; i < kWaterCellCount; ++i) handSum += byHand.cells[i].velocity;
  // The hooks here leave the water unstepped: only drops change its velocities.
  EXPECT_FLOAT_EQ(afterFirst, handSum) << "the hundred drops come first, from the seeded sequence";

  // Later frames add a drop only now and then.
  int framesWithADrop = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    const float before = VelocitySum();
    UpdateFrame(Simulation(), hooks);
    if (VelocitySum() < before - 0.2f) ++framesWithADrop;
  }
  EXPECT_GE(framesWithADrop, 1) << "about 1 frame in 750";
  EXPECT_LT(framesWithADrop, 20) << "about 1 frame in 750, not 100 drops again";
}

}  // namespace
