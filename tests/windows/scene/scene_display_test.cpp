// The whole display on Wine's real Direct3D 8 device: frames read back after a seeded run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "d3dx/d3dx.h"
#include "scene/fireworks_scene.h"
#include "scene/show_setup.h"
#include "support/real_device.h"

namespace {

constexpr UINT kWidth = 512;
constexpr UINT kHeight = 384;
constexpr int kSeededFrames = 240;  // four simulated seconds at 60 frames per second
constexpr const char* kArtefact = "scene_frame.png";

struct Colour {
  int r, g, b;
};
Colour Split(std::uint32_t p) {
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}
bool Black(std::uint32_t p) {
  const Colour c = Split(p);
  return c.r < 16 && c.g < 16 && c.b < 16;
}
// A lit spark pixel: the sprites add their colour weighted by a fading alpha, so most are dim.
bool Lit(std::uint32_t p) {
  const Colour c = Split(p);
  return c.r + c.g + c.b > 120;
}
bool Yellow(std::uint32_t p) {
  const Colour c = Split(p);
  return c.r > 200 && c.g > 200 && c.b < 90;
}

// Counts the pixels of [x0, x1) x [y0, y1) (fractions of the picture) for which test holds.
template <class Test>
int Count(const Picture& picture, float x0, float y0, float x1, float y1, Test test) {
  int count = 0;
  for (UINT y = static_cast<UINT>(y0 * picture.height); y < static_cast<UINT>(y1 * picture.height); ++y)
    for (UINT x = static_cast<UINT>(x0 * picture.width); x < static_cast<UINT>(x1 * picture.width); ++x)
      count += test(picture.At(x, y)) ? 1 : 0;
  return count;
}
int Area(const Picture& picture, float x0, float y0, float x1, float y1) {
  return static_cast<int>((x1 - x0) * picture.width) * static_cast<int>((y1 - y0) * picture.height);
}

// A visible window, so that the frames are presented on the display, copied on Present, so that the back buffer
// still holds the frame when it is read back.
RealDeviceSetup SceneWindow() {
  RealDeviceSetup setup;
  setup.width = kWidth;
  setup.height = kHeight;
  setup.visible = true;
  setup.swapEffect = D3DSWAPEFFECT_COPY;
  return setup;
}

class SceneOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Ready()) << window.failure;
    scene = std::make_unique<FireworksScene>();
    scene->device = window.device;
    scene->backBufferDesc = window.backBufferDesc;
    ASSERT_EQ(scene->InitScene(), S_OK);
    ASSERT_EQ(scene->RestoreDeviceResources(), S_OK);
    ASSERT_NE(scene->reflectionCube, nullptr);
    // The emitters launched with the calendar-time seed; relaunch them from a fixed one.
    ReseedScene(20261218, scene->emitters);
  }

  void TearDown() override {
    if (scene != nullptr) scene->ReleaseDeviceResources();
    scene.reset();
  }

  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      scene->elapsedTime = 1.0f / 60.0f;
      ASSERT_EQ(scene->DrawFrame(), S_OK) << "frame " << i;
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
  }

  RealDevice window{SceneWindow()};
  std::unique_ptr<FireworksScene> scene;
};

TEST_F(SceneOnWine, SparksInTheBlackSkyAndTheLitBottomThroughTheWater) {
  RunFrames(kSeededFrames);
  const Picture picture = window.ReadBackBuffer();
  ASSERT_EQ(picture.width, kWidth);
  EXPECT_TRUE(picture.SavePng(kArtefact)) << kArtefact;

  // Sky: the upper half is black but for the sparks, which are there.
  const int skyArea = Area(picture, 0, 0, 1, 0.5f);
  const int skyBlack = Count(picture, 0, 0, 1, 0.5f, Black);
  EXPECT_GT(skyBlack, skyArea * 7 / 10) << "of " << skyArea;
  EXPECT_GT(Count(picture, 0, 0, 1, 0.5f, Lit), 150) << "sparks in the sky";

  // The bottom centre shows the light-blue pool floor through the water: dimmed by the reflection of the black
  // sky (the nearest water in view is 12 units away, seen 23 degrees below the horizon), but in the floor's tint.
  long red = 0, green = 0, blue = 0;
  int samples = 0;
  for (UINT y = kHeight * 9 / 10; y < kHeight; ++y)
    for (UINT x = kWidth * 2 / 5; x < kWidth * 3 / 5; ++x) {
      const Colour c = Split(picture.At(x, y));
      red += c.r, green += c.g, blue += c.b, ++samples;
    }
  const float meanRed = float(red) / samples, meanGreen = float(green) / samples, meanBlue = float(blue) / samples;
  SCOPED_TRACE(testing::Message() << "bottom centre " << meanRed << "," << meanGreen << "," << meanBlue);
  EXPECT_GT(meanBlue, 40.0f);
  // The floor's texels average (139, 199, 232): red 0.6 and green 0.86 of blue.
  EXPECT_NEAR(meanRed / meanBlue, 0.6f, 0.1f);
  EXPECT_NEAR(meanGreen / meanBlue, 0.86f, 0.1f);
}

// Drawing the same moment twice, once with the sparks left out of the reflection cube, isolates their reflection.
TEST_F(SceneOnWine, TheWaterReflectsTheSparksAboveIt) {
  RunFrames(kSeededFrames);
  auto drawMainView = [this](bool sparksInCube) {
    Emitter* emitters = scene->emitters;
    if (!sparksInCube) scene->emitters = nullptr;
    EXPECT_EQ(scene->RenderReflection(), S_OK);
    scene->emitters = emitters;
    EXPECT_EQ(window.device->BeginScene(), S_OK);
    scene->DrawScene(scene->viewMatrix, true);
    EXPECT_EQ(window.device->EndScene(), S_OK);
    return window.ReadBackBuffer();
  };
  const Picture reflected = drawMainView(true);
  const Picture control = drawMainView(false);
  int brighterInWater = 0, differentInSky = 0;
  const UINT horizon = kHeight * 2 / 3;  // the horizon lies 67% down the picture (pitch 14.4 of 37.5 degrees)
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      const Colour a = Split(reflected.At(x, y)), b = Split(control.At(x, y));
      const int gain = (a.r + a.g + a.b) - (b.r + b.g + b.b);
      if (y < horizon - 8 && gain != 0) ++differentInSky;
      if (y > horizon + 4 && gain > 30) ++brighterInWater;
    }
  EXPECT_EQ(differentInSky, 0) << "the sky and the sparks themselves are the same in both";
  EXPECT_GT(brighterInWater, 200) << "reflected sparks in the water";
}

TEST_F(SceneOnWine, TheOverlayIsYellowTextAtTheTopLeftOnlyWithStatistics) {
  std::strcpy(scene->frameStatsText, "60.00 fps (512x384x32)");
  std::strcpy(scene->deviceStatsText, "HAL (sw vp): Wine");
  RunFrames(2);
  scene->showStats = FALSE;
  RunFrames(1);
  const Picture without = window.ReadBackBuffer();
  scene->showStats = TRUE;
  RunFrames(1);
  const Picture with = window.ReadBackBuffer();
  const float right = 160.0f / kWidth, bottom = 40.0f / kHeight;
  EXPECT_EQ(Count(without, 0, 0, right, bottom, Yellow), 0);
  EXPECT_GT(Count(with, 0, 0, right, bottom, Yellow), 100);
}

}  // namespace
