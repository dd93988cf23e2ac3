// The Linux show's scene: set up by the Windows scene's set-up, reproducible from a seed, advanced in the frame's order.
#include "scene/show_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fireworks/tick_source.h"

namespace {

// Records the order of the device steps and does the water step as the renderer's hooks do.
class RecordingHooks : public FrameUpdateHooks {
 public:
  explicit RecordingHooks(ShowScene& scene) : scene(scene) {}
  void StepWater(const D3DXVECTOR3& eye) override {
    calls += "water ";
    lastEye = eye;
    scene.StepWater(eye);
  }
  HRESULT RenderReflection() override {
    calls += "reflection ";
    scene.WriteParticles();
    return S_OK;
  }
  ShowScene& scene;
  std::string calls;
  D3DXVECTOR3 lastEye{0, 0, 0};
};

void RunFrames(ShowScene& scene, int frames) {
  RecordingHooks hooks(scene);
  for (int i = 0; i < frames; ++i) {
    SetTickMilliseconds(static_cast<std::uint32_t>(i * 1000 / 60));
    scene.Update(1.0f / 60.0f, hooks);
  }
}

TEST(ShowScene, SetsUpTheWindowsScene) {
  ShowScene scene;
  ASSERT_EQ(scene.Init(), S_OK);
  EXPECT_EQ(scene.water.size, 200.0f);
  EXPECT_EQ(scene.cameraMatrix._42, 5.0f);
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &scene.cameraMatrix, &scene.viewMatrix);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << "view = camera^-1";
  EXPECT_EQ(scene.waterVertices.size(), 4096u);
  for (const Emitter& emitter : scene.emitters) {
    EXPECT_EQ(emitter.particleCount, 128u);
    EXPECT_NE(emitter.particles, nullptr);
    EXPECT_EQ(emitter.burst, 0) << "launched, not yet burst";
  }
}

TEST(ShowScene, EachFrameStepsTheWaterFromTheEyeThenDrawsTheReflection) {
  ShowScene scene;
  ASSERT_EQ(scene.Init(), S_OK);
  RecordingHooks hooks(scene);
  scene.Update(1.0f / 60.0f, hooks);
  scene.Update(1.0f / 60.0f, hooks);
  EXPECT_EQ(hooks.calls, "water reflection water reflection ");
  EXPECT_EQ(hooks.lastEye.x, 0.0f);
  EXPECT_EQ(hooks.lastEye.y, 5.0f);
  EXPECT_EQ(hooks.lastEye.z, 0.0f);
  EXPECT_EQ(scene.firstFrameDone, 1);
  // The hundred drops of the first frame set the water moving at once.
  float largest = 0.0f;
  for (const WaterVertex& vertex : scene.waterVertices) largest = std::max(largest, std::abs(vertex.y));
  EXPECT_GT(largest, 0.0f);
  // The rising rockets are drawn as two points each.
  for (std::uint32_t count : scene.pointCounts) EXPECT_EQ(count, 2u);
}

// Everything the renderer reads after some frames: the water's vertices and the sparks.
std::vector<unsigned char> Picture(const ShowScene& scene) {
  std::vector<unsigned char> bytes;
  auto append = [&bytes](const void* data, std::size_t size) {
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
  };
  append(scene.waterVertices.data(), scene.waterVertices.size() * sizeof(WaterVertex));
  for (std::size_t i = 0; i < scene.particleVertices.size(); ++i) {
    append(&scene.particleVertices[i].x, 3 * sizeof(float) + sizeof(std::uint32_t));
  }
  append(scene.pointCounts, sizeof scene.pointCounts);
  return bytes;
}

TEST(ShowScene, TheSameSeedGivesTheSameShowAndAnotherSeedAnother) {
  auto run = [](std::uint32_t seed) {
    ShowScene scene;
    EXPECT_EQ(scene.Init(), S_OK);
    scene.Reseed(seed);
    RunFrames(scene, 240);
    return Picture(scene);
  };
  const std::vector<unsigned char> first = run(20261218);
  EXPECT_EQ(run(20261218), first);
  EXPECT_NE(run(20261219), first);
}

TEST(ShowScene, BurstEmittersDrawAllTheirParticles) {
  ShowScene scene;
  ASSERT_EQ(scene.Init(), S_OK);
  scene.Reseed(20261218);
  RunFrames(scene, 240);
  int burst = 0;
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_EQ(scene.pointCounts[i], scene.emitters[i].burst == 1 ? 128u : 2u) << "emitter " << i;
    burst += scene.emitters[i].burst;
    // Emitter i's particles lie at vertex i * 128 on.
    EXPECT_EQ(scene.particleVertices[i * 128].x, scene.emitters[i].particles[0].position.x);
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  EXPECT_GT(burst, 0) << "after four seconds some rockets have burst";
}

}  // namespace
