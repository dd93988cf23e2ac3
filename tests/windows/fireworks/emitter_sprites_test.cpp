// The emitter's point sprites on Wine's real Direct3D 8 device: additive, alpha-weighted light, two points while
// the rocket rises, and the states left behind.
#include <gtest/gtest.h>

#include <string>

#include "base/random_source.h"
#include "fireworks/emitter.h"
#include "sprite_device.h"
#include "support/hang_guard.h"

namespace {

// The centre of the picture, well inside the sprite of a particle 2 units ahead (about 86 pixels wide).
constexpr UINT kInner0 = 56;
// Pixels 56 to 72 surround the centre, 64, of the 128-pixel picture. A sprite about 86 pixels wide
// reaches from about 21 to 107, so this area lies inside it and the 8-pixel corner outside.
constexpr UINT kInner1 = 72;
// A corner the sprite never reaches.
constexpr UINT kCorner1 = 8;

// One blending setup and its result. The sprites lie on top of each other, so their contributions
// add up: two points of 63 give 126, or 7E, and 128 points of 1 give 128, or 80.
struct SpriteCase {
  const char* name;
  std::uint32_t count;
  bool bursting;
  float channel;   // r = g = b of every particle
  float alpha;
  std::uint32_t background;
  std::uint32_t expected;  // the centre's colour after one Render
};

class EmitterSprites : public SpriteDeviceTest, public testing::WithParamInterface<SpriteCase> {
 protected:
  void SetUp() override {
    SpriteDeviceTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only. Without this check the
    // code below would go on with a device that may not exist.
    if (HasFatalFailure()) return;
    SeedRandom(99);
    emitter.SetDevice(device);
  }
  // The emitter lets go of its buffer first, while the device still exists; the base then checks
  // the texture's last reference and closes the device.
  void TearDown() override {
    emitter.ReleaseVertexBuffer();
    emitter.FreeParticles();
    SpriteDeviceTest::TearDown();
  }
  // Every particle on the axis 2 units ahead, with one colour and alpha.
  void PlaceAll(float channel, float alpha) {
    // Writes the particles directly. No Update follows before Render, so they stay where they are
    // put.
    for (std::uint32_t i = 0; i < emitter.particleCount; ++i) {
      Particle& p = emitter.particles[i];
      p.position = Float3{0.0f, 0.0f, 2.0f};
      p.color = ParticleColor{channel, channel, channel};
      p.alpha = alpha;
    }
  }
  Emitter emitter;
};

TEST_P(EmitterSprites, AddTheirColourWeightedByAlpha) {
  HangGuard guard("EmitterSprites", 60000);
  const SpriteCase c = GetParam();
  ASSERT_EQ(emitter.Create(c.count), S_OK);
  emitter.SetTexture(whiteTexture);
  PlaceAll(c.channel, c.alpha);
  // Setting the flag by hand switches between two points and the full count without moving the
  // particles, as a simulated burst would.
  emitter.burst = c.bursting ? 1 : 0;
  BeginFrame(c.background);
  EXPECT_EQ(emitter.Render(), S_OK);
  EndFrame();
  EXPECT_TRUE(AreaIs(kInner0, kInner0, kInner1, kInner1, c.expected, 3)) << c.name;
  EXPECT_TRUE(AreaIs(0, 0, kCorner1, kCorner1, c.background, 1)) << "the sprite is a square of limited size";
}

// Colour bytes: 1.0 -> 255, 0.5 -> 127, 0.25 -> 63, 1.5/255 -> 1; the source is weighted by its alpha byte / 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmitterSprites,
    testing::Values(SpriteCase{"FullAlphaAddsTheColour", 2, true, 0.25f, 1.0f, 0x000000, 0x7E7E7E},
                    SpriteCase{"HalfAlphaAddsHalf", 2, true, 1.0f, 0.5f, 0x000000, 0xFEFEFE},
                    SpriteCase{"AlphaZeroAddsNothing", 2, true, 1.0f, 0.0f, 0x303030, 0x303030},
                    SpriteCase{"LightAddsToWhatIsThere", 2, true, 0.25f, 0.5f, 0x404040, 0x7F7F7F},
                    SpriteCase{"RisingRocketIsTwoPoints", 128, false, 1.5f / 255, 1.0f, 0x000000, 0x020202},
                    SpriteCase{"BurstIsEveryPoint", 128, true, 1.5f / 255, 1.0f, 0x000000, 0x808080}),
    [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

// Bounds for half the sprite's width. At 2 units the sprite is 86.5 pixels wide, half of which is
// about 43, between 40 and 47. The gap leaves room for rounding at the edges.
struct SizeCase {
  float distance;
  UINT litHalf;   // pixels from the centre that are surely inside the square
  UINT darkHalf;  // pixels from the centre that are surely outside it
};

class EmitterSpriteSize : public SpriteDeviceTest, public testing::WithParamInterface<SizeCase> {};

// 128 x 0.8 x sqrt(1 / (1 + 0.1 x De^2)) pixels: 86.5 at 2 units, 28.8 at 10, 8.1 at 40 (a sixteenth of the view).
TEST_P(EmitterSpriteSize, ShrinksWithDistanceByThePointScaleRule) {
  HangGuard guard("EmitterSpriteSize", 60000);
  const SizeCase c = GetParam();
  Emitter emitter;
  emitter.SetDevice(device);
  ASSERT_EQ(emitter.Create(2), S_OK);
  emitter.SetTexture(whiteTexture);
  for (std::uint32_t i = 0; i < 2; ++i) {
    emitter.particles[i].position = Float3{0.0f, 0.0f, c.distance};
    emitter.particles[i].color = ParticleColor{1.0f, 1.0f, 1.0f};
    // Both particles are full white at full alpha. Their sum is capped at 255, so the square stays
    // white however many points overlap.
    emitter.particles[i].alpha = 1.0f;
  }
  BeginFrame(0);
  emitter.Render();
  EndFrame();
  constexpr UINT kCentre = kBackBufferEdge / 2;
  EXPECT_TRUE(AreaIs(kCentre - c.litHalf, kCentre - c.litHalf, kCentre + c.litHalf, kCentre + c.litHalf, 0xFFFFFF, 3));
  // Four bands around the square must stay black. At 2 units the upper one covers rows 0 to 17, as
  // 64 - 47 = 17, and the lower one starts at 64 + 47 = 111.
  EXPECT_TRUE(AreaIs(0, 0, kBackBufferEdge, kCentre - c.darkHalf, 0x000000, 1)) << "above the square";
  EXPECT_TRUE(AreaIs(0, kCentre + c.darkHalf, kBackBufferEdge, kBackBufferEdge, 0x000000, 1)) << "below the square";
  EXPECT_TRUE(AreaIs(0, 0, kCentre - c.darkHalf, kBackBufferEdge, 0x000000, 1)) << "left of the square";
  EXPECT_TRUE(AreaIs(kCentre + c.darkHalf, 0, kBackBufferEdge, kBackBufferEdge, 0x000000, 1)) << "right of the square";
  // The emitter is local to the test, so its buffer is released here, before the fixture's
  // TearDown closes the device.
  emitter.ReleaseVertexBuffer();
  emitter.FreeParticles();
}

INSTANTIATE_TEST_SUITE_P(Distances, EmitterSpriteSize,
                         testing::Values(SizeCase{2.0f, 40, 47}, SizeCase{10.0f, 12, 18}, SizeCase{40.0f, 3, 7}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           // Test names may hold letters, digits and underscores, so the distance
                           // loses its decimal point: 2.0 becomes "At2".
                           return "At" + std::to_string(static_cast<int>(info.param.distance));
                         });

TEST_F(SpriteDeviceTest, RenderLeavesSpritesScalingAndBlendingOffAndDepthWritingOn) {
  HangGuard guard("RenderLeavesStates", 60000);
  for (bool textured : {true, false}) {
    SCOPED_TRACE(textured ? "textured" : "bare");
    Emitter emitter;
    emitter.SetDevice(device);
    ASSERT_EQ(emitter.Create(16), S_OK);
    emitter.SetTexture(textured ? whiteTexture : nullptr);
    // Switched off beforehand, so that finding depth writing on afterwards proves that Render set
    // it.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    BeginFrame(0);
    emitter.Render();
    EndFrame();
    struct StateCase {
      D3DRENDERSTATETYPE state;
      DWORD value;
      const char* name;
    };
    for (const StateCase s : {StateCase{D3DRS_POINTSPRITEENABLE, FALSE, "point sprites"},
                              StateCase{D3DRS_POINTSCALEENABLE, FALSE, "point scaling"},
                              StateCase{D3DRS_ALPHABLENDENABLE, FALSE, "alpha blending"},
                              StateCase{D3DRS_ZWRITEENABLE, TRUE, "depth writing"},
                              StateCase{D3DRS_LIGHTING, FALSE, "lighting stays off"}}) {
      // A start value that is neither TRUE nor FALSE, so a query that wrote nothing would not pass
      // as a match.
      DWORD value = 0xDEAD;
      ASSERT_EQ(device->GetRenderState(s.state, &value), S_OK);
      EXPECT_EQ(value, s.value) << s.name;
    }
    DWORD alphaArgument = 0;
    device->GetTextureStageState(0, D3DTSS_ALPHAARG1, &alphaArgument);
    EXPECT_EQ(alphaArgument, static_cast<DWORD>(D3DTA_TEXTURE));
    // A live vertex buffer holds a reference on its device. The count is taken before the release,
    // and the stream is unbound afterwards because the device itself keeps a bound buffer alive;
    // then the count must have dropped.
    const ULONG refs = DeviceRefs();
    emitter.ReleaseVertexBuffer();
    emitter.FreeParticles();
    device->SetStreamSource(0, nullptr, 0);
    EXPECT_LT(DeviceRefs(), refs) << "the vertex buffer was released";
  }
}

}  // namespace
