// The emitter's device calls on the recording fake device: its vertex buffer, the draw and the states around it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/random_source.h"
#include "fireworks/emitter.h"
#include "fireworks/particle_vertex.h"
#include "support/recording_device.h"

namespace {

// Compares the calls an emitter makes on a recording fake device with call lists built by hand.
// DrawStates, the buffer and texture calls and RestoredStates are joined by RenderSequence, and
// ExpectCalls checks the result index by index, so the order of calls is part of what is tested.
// The fixture shares one device, texture and emitter, opens a scene before the test body and
// checks for leftover references afterwards. Tests clear the log just before the call they
// examine, so that setup calls stay out of it. Float render states travel as raw DWORD bits, which
// is why expected floats are converted here.
DWORD Bits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// One expected call: the method and its first arguments (buffer pointers are checked separately).
struct ExpectedCall {
  const char* method;
  // ExpectCalls compares as many arguments as are listed here, so a short list leaves the rest
  // unchecked: {0} for SetStreamSource covers the stream number alone.
  std::vector<std::uintptr_t> args;
};

// The states expected before the buffer is filled. SRCALPHA with ONE makes the sprites additive:
// source times alpha is added to what is already in the picture. The point scale factors A = 1, B
// = 0, C = 0.1 make the sprites shrink with distance.
std::vector<ExpectedCall> DrawStates() {
  return {
      {"SetRenderState", {D3DRS_ZWRITEENABLE, FALSE}},
      {"SetRenderState", {D3DRS_LIGHTING, FALSE}},
      {"SetRenderState", {D3DRS_ALPHABLENDENABLE, TRUE}},
      {"SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}},
      {"SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_ONE}},
      {"SetRenderState", {D3DRS_SPECULARENABLE, FALSE}},
      {"SetRenderState", {D3DRS_POINTSPRITEENABLE, TRUE}},
      {"SetRenderState", {D3DRS_POINTSCALEENABLE, TRUE}},
      {"SetRenderState", {D3DRS_POINTSIZE, Bits(0.8f)}},
      {"SetRenderState", {D3DRS_POINTSIZE_MIN, Bits(0.0f)}},
      {"SetRenderState", {D3DRS_POINTSCALE_A, Bits(1.0f)}},
      {"SetRenderState", {D3DRS_POINTSCALE_B, Bits(0.0f)}},
      {"SetRenderState", {D3DRS_POINTSCALE_C, Bits(0.1f)}},
      {"SetTextureStageState", {0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR}},
      {"SetTextureStageState", {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR}},
      {"SetTextureStageState", {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}},
  };
}

// The states expected after the draw. They are fixed values, not the ones found before Render, and
// the filters, lighting, blend factors and point sizes are not among them.
std::vector<ExpectedCall> RestoredStates() {
  return {
      {"SetTextureStageState", {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}},
      {"SetRenderState", {D3DRS_POINTSPRITEENABLE, FALSE}},
      {"SetRenderState", {D3DRS_POINTSCALEENABLE, FALSE}},
      {"SetRenderState", {D3DRS_ZWRITEENABLE, TRUE}},
      {"SetRenderState", {D3DRS_ALPHABLENDENABLE, FALSE}},
  };
}

// The whole call sequence of one Render of count particles, drawing points.
std::vector<ExpectedCall> RenderSequence(std::uint32_t count, UINT points, std::uintptr_t texture) {
  std::vector<ExpectedCall> calls = DrawStates();
  // The lock covers the full particle count even when fewer points are drawn: a rising rocket of
  // 128 particles locks 3072 bytes and draws 2 points.
  calls.push_back({"VertexBuffer.Lock", {0, count * 24u, D3DLOCK_DISCARD}});
  calls.push_back({"VertexBuffer.Unlock", {}});
  // Expected with a null texture too, so that a texture bound earlier does not end up on a bare
  // emitter.
  calls.push_back({"SetTexture", {0, texture}});
  // The texture stage setup belongs to textured emitters. It brings the sequence from 27 calls to
  // 32.
  if (texture != 0) {
    calls.push_back({"SetTextureStageState", {0, D3DTSS_COLOROP, D3DTOP_MODULATE}});
    calls.push_back({"SetTextureStageState", {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
    calls.push_back({"SetTextureStageState", {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}});
    calls.push_back({"SetTextureStageState", {1, D3DTSS_COLOROP, D3DTOP_DISABLE}});
    calls.push_back({"SetTextureStageState", {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
  }
  calls.push_back({"SetStreamSource", {0}});
  // The vertex format code: position, diffuse colour and one set of texture coordinates.
  calls.push_back({"SetVertexShader", {0x142}});
  calls.push_back({"DrawPrimitive", {D3DPT_POINTLIST, 0, points}});
  for (const ExpectedCall& call : RestoredStates()) calls.push_back(call);
  return calls;
}

// Compares method names and the listed arguments in order. The size check comes first because the
// loop indexes both lists; its failure leaves this helper but not the calling test.
void ExpectCalls(const fake::RecordingDevice& device, const std::vector<ExpectedCall>& expected) {
  const std::vector<fake::RecordedCall>& calls = device.Calls();
  ASSERT_EQ(calls.size(), expected.size()) << device.Log();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(calls[i].method, expected[i].method) << "call " << i << "\n" << device.Log();
    for (std::size_t a = 0; a < expected[i].args.size(); ++a) {
      EXPECT_EQ(calls[i].Arg(a), expected[i].args[a]) << "argument " << a << " of " << calls[i].Describe();
    }
  }
}

// Gives each test a fresh device, an 8 x 8 texture and an emitter attached to the device. Creating
// the particles is left to the test, as the counts differ.
class EmitterOnRecordingDevice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    emitter.SetDevice(&device);
    // A fixed seed makes the launch the same on each run.
    SeedRandom(4321);
    ASSERT_EQ(device.BeginScene(), S_OK);  // the emitter draws inside the frame's scene
  }
  // The emitter's buffer and the test's texture must go before the counts are read, or they would
  // be reported as leaks. The live object count also shows that the emitter kept no reference to
  // the texture.
  void TearDown() override {
    if (device.InScene()) device.EndScene();
    emitter.ReleaseVertexBuffer();
    emitter.FreeParticles();
    if (texture) texture->Release();
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    EXPECT_EQ(device.RefCount(), 1u) << "the emitter holds no reference on the device";
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(device.Misuses().empty()) << device.Misuses().front();
  }
  // Makes the current launch burst on the next Update.
  void Burst() {
    // Lifts the whole launch to the burst height, so that a single Update is enough to set the
    // burst flag.
    for (std::uint32_t i = 0; i < emitter.particleCount; ++i) {
      emitter.particles[i].position.y = emitter.burstHeight;
    }
    emitter.Update(1.0f / 60);
    ASSERT_EQ(emitter.burst, 1);
  }

  // The device is declared before the emitter and therefore destroyed after it.
  fake::RecordingDevice device;
  IDirect3DTexture8* texture = nullptr;
  Emitter emitter;
};

// Runs Create three times on one emitter. A request for 0 particles still gives 48 bytes, room for
// two vertices of 24 bytes, the same as a request for 2.
TEST_F(EmitterOnRecordingDevice, CreateMakesOneDynamicPointBufferOfTheParticleCount) {
  struct Case {
    std::uint32_t requested;
    UINT bytes;
  };
  for (const Case c : {Case{128, 128 * 24}, Case{2, 48}, Case{0, 48}}) {
    device.ClearLog();
    ASSERT_EQ(emitter.Create(c.requested), S_OK) << "count " << c.requested;
    const fake::RecordedCall* create = device.Find("CreateVertexBuffer");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->Arg(0), c.bytes) << "count " << c.requested;
    // 0x200 (dynamic) + 0x40 (points) + 0x8 (write-only) = 0x248. The discarding lock in Render
    // requires a dynamic buffer.
    EXPECT_EQ(create->Arg(1), 0x248u) << "write-only, points, dynamic";
    EXPECT_EQ(create->Arg(2), 0x142u) << "XYZ | DIFFUSE | TEX1";
    // Default-pool buffers do not survive a device reset, which is why ReleaseVertexBuffer exists
    // apart from FreeParticles.
    EXPECT_EQ(create->Arg(3), static_cast<std::uintptr_t>(D3DPOOL_DEFAULT));
    EXPECT_NE(emitter.vertexBuffer, nullptr);
    EXPECT_EQ(device.LiveObjectCount(), 2u) << "the texture and one buffer: a second Create replaces the first";
  }
  EXPECT_EQ(emitter.ReleaseVertexBuffer(), S_OK);
  EXPECT_EQ(emitter.vertexBuffer, nullptr);
  EXPECT_EQ(emitter.ReleaseVertexBuffer(), S_OK) << "nothing left to release";
  EXPECT_EQ(device.LiveObjectCount(), 1u);
}

// The error code comes back unchanged from Create, but the particles are set up all the same.
// Update can therefore run, and Render returns S_OK without touching the device.
TEST_F(EmitterOnRecordingDevice, FailedBufferIsReportedAndTheEmitterSimulatesWithoutDrawing) {
  device.FailNext("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(emitter.Create(128), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(emitter.vertexBuffer, nullptr);
  ASSERT_NE(emitter.particles, nullptr) << "particles exist and the rocket is launched";
  EXPECT_EQ(emitter.life, 1.0f);
  emitter.Update(1.0f / 60);
  device.ClearLog();
  EXPECT_EQ(emitter.Render(), S_OK);
  EXPECT_TRUE(device.Calls().empty()) << device.Log();
}

TEST_F(EmitterOnRecordingDevice, CreateWithoutADeviceFailsClearlyAndRenderDrawsNothing) {
  // A separate emitter that is not given a device. TearDown knows nothing of it, so the test frees
  // its particles itself.
  Emitter lone;
  EXPECT_EQ(lone.Create(16), D3DERR_INVALIDCALL);
  EXPECT_NE(lone.particles, nullptr);
  EXPECT_EQ(lone.Render(), S_OK);
  lone.FreeParticles();
}

// One Render setup and the number of points it should draw: 2 while rising, the full count after
// the burst.
struct SequenceCase {
  const char* name;
  std::uint32_t count;
  bool textured;
  bool bursting;
  UINT points;
};

class RenderSequenceTest : public EmitterOnRecordingDevice, public testing::WithParamInterface<SequenceCase> {};

TEST_P(RenderSequenceTest, SetsItsStatesFillsTheBufferDrawsAndSwitchesBack) {
  const SequenceCase c = GetParam();
  ASSERT_EQ(emitter.Create(c.count), S_OK);
  if (c.textured) emitter.SetTexture(texture);
  // Burst needs the particles made by Create. It runs before the log is cleared, so that the log
  // holds the calls of Render alone.
  if (c.bursting) Burst();
  device.ClearLog();
  EXPECT_EQ(emitter.Render(), S_OK);
  ExpectCalls(device, RenderSequence(c.count, c.points, c.textured ? reinterpret_cast<std::uintptr_t>(texture) : 0));
  // The expected list covers just the stream number, so the buffer pointer and the stride are
  // checked here.
  const fake::RecordedCall* stream = device.Find("SetStreamSource");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Arg(1), reinterpret_cast<std::uintptr_t>(emitter.vertexBuffer));
  EXPECT_EQ(stream->Arg(2), 24u);
}

// With two particles the rising and the bursting case draw the same number of points, which covers
// the smallest buffer.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderSequenceTest,
    testing::Values(SequenceCase{"RisingTexturedDrawsTwo", 128, true, false, 2},
                    SequenceCase{"RisingBareDrawsTwo", 128, false, false, 2},
                    SequenceCase{"BurstTexturedDrawsAll", 128, true, true, 128},
                    SequenceCase{"BurstBareDrawsAll", 128, false, true, 128},
                    SequenceCase{"TwoParticlesRising", 2, true, false, 2},
                    SequenceCase{"TwoParticlesBurst", 2, true, true, 2},
                    SequenceCase{"SixteenParticlesBurst", 16, false, true, 16}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST_F(EmitterOnRecordingDevice, VerticesCarryPositionsAndPackedColours) {
  ASSERT_EQ(emitter.Create(4), S_OK);
  emitter.SetTexture(texture);
  // Bursting comes before the values are assigned, because Update would otherwise change the
  // positions and colours under test.
  Burst();
  const float colors[4][4] = {{1.0f, 0.5f, 0.25f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.5f}, {0.25f, 0.25f, 1.0f, 0.0f},
                              {0.5f, 0.0f, 1.0f, 0.25f}};
  // Packed as alpha, red, green, blue, with fractions cut off: 0.5 x 255 = 127.5 gives 7F and 0.25
  // x 255 = 63.75 gives 3F. The first colour, (1, 0.5, 0.25) with alpha 1, thus becomes FFFF7F3F.
  const DWORD packed[4] = {0xFFFF7F3Fu, 0x7F00FF00u, 0x003F3FFFu, 0x3F7F00FFu};
  for (int i = 0; i < 4; ++i) {
    emitter.particles[i].color = ParticleColor{colors[i][0], colors[i][1], colors[i][2]};
    emitter.particles[i].alpha = colors[i][3];
    emitter.particles[i].position = Float3{1.5f * i, -2.0f, 40.0f + i};
  }
  emitter.Render();
  // The fake keeps the written bytes, so the vertices can be read back although the buffer was
  // created write-only.
  auto* buffer = static_cast<fake::FakeVertexBuffer*>(emitter.vertexBuffer);
  ASSERT_EQ(buffer->bytes.size(), 4 * sizeof(ParticleVertex));
  const auto* vertices = reinterpret_cast<const ParticleVertex*>(buffer->bytes.data());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(vertices[i].x, 1.5f * i) << "vertex " << i;
    EXPECT_EQ(vertices[i].y, -2.0f) << "vertex " << i;
    EXPECT_EQ(vertices[i].z, 40.0f + i) << "vertex " << i;
    EXPECT_EQ(vertices[i].diffuse, packed[i]) << std::hex << "vertex " << i << ": " << vertices[i].diffuse;
  }
}

TEST_F(EmitterOnRecordingDevice, LeavesTheDocumentedStatesWithOrWithoutATexture) {
  // The textured pass comes first, so the bare pass also shows that the earlier texture is
  // unbound.
  for (bool textured : {true, false}) {
    SCOPED_TRACE(textured ? "textured" : "bare");
    ASSERT_EQ(emitter.Create(16), S_OK);
    emitter.SetTexture(textured ? texture : nullptr);
    emitter.Render();
    EXPECT_EQ(device.RenderState(D3DRS_POINTSPRITEENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.RenderState(D3DRS_POINTSCALEENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device.StageState(0, D3DTSS_ALPHAARG1), static_cast<DWORD>(D3DTA_TEXTURE));
    // What stays as set.
    EXPECT_EQ(device.RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(device.RenderState(D3DRS_POINTSIZE), Bits(0.8f));
    EXPECT_EQ(device.StageState(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(device.CurrentVertexShader(), 0x142u);
    UINT stride = 0;
    EXPECT_EQ(device.BoundStream(0, &stride), emitter.vertexBuffer);
    EXPECT_EQ(stride, 24u);
    EXPECT_EQ(device.BoundTexture(0), textured ? static_cast<IDirect3DBaseTexture8*>(texture) : nullptr);
  }
}

// A lock failure is not passed on: Render returns S_OK and skips the draw. The states must still
// be switched back, or whatever is drawn next would inherit blending and point sprites.
TEST_F(EmitterOnRecordingDevice, AFailedLockDrawsNothingButStillSwitchesTheStatesBack) {
  ASSERT_EQ(emitter.Create(16), S_OK);
  emitter.SetTexture(texture);
  device.FailNext("VertexBuffer.Lock", D3DERR_INVALIDCALL);
  device.ClearLog();
  EXPECT_EQ(emitter.Render(), S_OK);
  EXPECT_EQ(device.CountOf("DrawPrimitive"), 0) << device.Log();
  EXPECT_EQ(device.CountOf("VertexBuffer.Unlock"), 0) << "nothing to unlock";
  EXPECT_EQ(device.RenderState(D3DRS_POINTSPRITEENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  // The next frame draws again.
  device.ClearLog();
  // The injected failure applies to one lock, so this Render succeeds without a new Create.
  emitter.Render();
  EXPECT_EQ(device.CountOf("DrawPrimitive"), 1);
}

// Walks through the order used around a lost device: release the buffer, free the particles, then
// Create again. A Render in between must be harmless.
TEST_F(EmitterOnRecordingDevice, DeviceLossReleasesTheBufferAndANewCreateDrawsAgain) {
  ASSERT_EQ(emitter.Create(128), S_OK);
  emitter.SetTexture(texture);
  emitter.ReleaseVertexBuffer();
  emitter.FreeParticles();
  // The one object left is the fixture's texture.
  EXPECT_EQ(device.LiveObjectCount(), 1u) << device.LiveObjects();
  device.ClearLog();
  EXPECT_EQ(emitter.Render(), S_OK);
  EXPECT_TRUE(device.Calls().empty()) << "no buffer, no particles: nothing is drawn";
  ASSERT_EQ(emitter.Create(128), S_OK);
  device.ClearLog();
  emitter.Render();
  EXPECT_EQ(device.CountOf("DrawPrimitive"), 1);
}

}  // namespace
