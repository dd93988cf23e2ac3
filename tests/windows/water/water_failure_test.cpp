// The water surface and sky cube over the recording fake device: exact calls, and every failure path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/random_source.h"
#include "support/recording_device.h"
#include "water/sky_cube.h"
#include "water/water_spiral.h"
#include "water/water_surface.h"

namespace {

// Runs the water surface and the sky cube over the recording fake device, where the exact order
// and arguments of calls can be checked and any call can be made to fail. The usual pattern is to
// clear the log, script a failure, make one call on the object, then compare its result and the
// log. The water fixture ends each test by releasing everything and requiring no live objects, no
// broken rules and the device's original reference count. The sky test manages its own device and
// textures.
const D3DXVECTOR3 kEye(0.0f, 5.0f, 0.0f);

class WaterOnFake : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(water.InitTables(200.0f), S_OK);
    water.SetDevice(&device);
  }
  void TearDown() override {
    water.ReleaseBuffers();
    water.ClearDevice();
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    // This binds every test of the fixture: even where a failure is scripted, the calls must keep
    // to the runtime's rules, such as drawing only inside a scene.
    EXPECT_EQ(device.RuleBreaks(), "");
    EXPECT_EQ(device.RefCount(), 1u);
  }
  // Declared before the water so that it is destroyed after it, as members go in reverse order.
  fake::RecordingDevice device;
  WaterSurface water;
};

TEST_F(WaterOnFake, CreateBuffersMakesExactlyTheseCalls) {
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  // The index buffer is filled once at creation. The vertex buffer is not locked here at all; its
  // contents come from Step.
  const std::vector<std::string> expected = {"CreateIndexBuffer", "IndexBuffer.Lock", "IndexBuffer.Unlock",
                                             "CreateVertexBuffer"};
  EXPECT_EQ(device.Names(), expected) << device.Log();
  const fake::RecordedCall* index = device.Find("CreateIndexBuffer");
  EXPECT_EQ(index->Arg(0), 16384u);
  EXPECT_EQ(index->Arg(1), 0u);
  EXPECT_EQ(index->Arg(2), static_cast<std::uintptr_t>(D3DFMT_INDEX16));
  EXPECT_EQ(index->Arg(3), static_cast<std::uintptr_t>(D3DPOOL_DEFAULT));
  const fake::RecordedCall* lock = device.Find("IndexBuffer.Lock");
  EXPECT_EQ(lock->Arg(0), 0u);
  EXPECT_EQ(lock->Arg(1), 16384u);
  EXPECT_EQ(lock->Arg(2), 0u);
  const fake::RecordedCall* vertex = device.Find("CreateVertexBuffer");
  EXPECT_EQ(vertex->Arg(0), 147456u);
  EXPECT_EQ(vertex->Arg(1), static_cast<std::uintptr_t>(D3DUSAGE_DYNAMIC));
  EXPECT_EQ(vertex->Arg(2), 0x152u);
  EXPECT_EQ(vertex->Arg(3), static_cast<std::uintptr_t>(D3DPOOL_DEFAULT));

  std::vector<std::uint16_t> spiral(kWaterIndexCount);
  FillWaterSpiral(spiral.data(), kWaterIndexCount, kWaterCellCount);
  EXPECT_EQ(std::memcmp(static_cast<fake::FakeIndexBuffer*>(water.indexBuffer)->bytes.data(), spiral.data(), 16384), 0);

  device.ClearLog();
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  EXPECT_TRUE(device.Calls().empty()) << "nothing is created twice:\n" << device.Log();
}

// The rows follow the order of creation, so each failure strikes one stage later and leaves more
// behind. The same surface serves all rows, which works because each pass ends by releasing its
// buffers.
TEST_F(WaterOnFake, CreateBuffersReturnsEachFailureAndKeepsWhatItMade) {
  const struct {
    const char* method;
    HRESULT code;
    bool indexBufferKept;
    bool indicesFilled;
  } cases[] = {
      {"CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY, false, false},
      {"IndexBuffer.Lock", D3DERR_INVALIDCALL, true, false},
      {"CreateVertexBuffer", E_OUTOFMEMORY, true, true},
  };
  for (const auto& c : cases) {
    device.ClearLog();
    device.FailNext(c.method, c.code);
    EXPECT_EQ(water.CreateBuffers(), c.code) << c.method;
    EXPECT_EQ(water.indexBuffer != nullptr, c.indexBufferKept) << c.method;
    EXPECT_EQ(water.vertexBuffer, nullptr) << c.method;
    // A failed call is logged too, so the row that fails at this method counts 1. The earlier
    // failures must return before reaching it, which gives 0.
    EXPECT_EQ(device.CountOf("CreateVertexBuffer"), std::string(c.method) == "CreateVertexBuffer" ? 1 : 0)
        << c.method << ": nothing after the failure";
    if (water.indexBuffer) {
      const auto& bytes = static_cast<fake::FakeIndexBuffer*>(water.indexBuffer)->bytes;
      // Index 1 occupies bytes 2 and 3. A buffer that was never filled reads as zero there, while
      // the spiral puts 64 in it.
      EXPECT_EQ(bytes[2] != 0 || bytes[3] != 0, c.indicesFilled) << c.method << ": index 1 is 64 once filled";
    }
    // The retry creates only what is missing.
    device.ClearLog();
    EXPECT_EQ(water.CreateBuffers(), S_OK) << c.method;
    EXPECT_EQ(device.CountOf("CreateIndexBuffer"), c.indexBufferKept ? 0 : 1) << c.method;
    EXPECT_EQ(device.CountOf("CreateVertexBuffer"), 1) << c.method;
    EXPECT_EQ(water.ReleaseBuffers(), S_OK);
    EXPECT_EQ(device.LiveObjectCount(), 0u) << c.method << ":\n" << device.LiveObjects();
  }
}

TEST_F(WaterOnFake, FailedStepLockKeepsThisStepsVelocities) {
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  WaterSurface twin;
  ASSERT_EQ(twin.InitTables(200.0f), S_OK);
  SeedRandom(9);
  for (int i = 0; i < 20; ++i) water.AddRandomDrop();
  SeedRandom(9);
  for (int i = 0; i < 20; ++i) twin.AddRandomDrop();
  std::vector<WaterVertex> vertices(kWaterCellCount);
  // One successful step first gives both surfaces the same moving field, so the failure hits a
  // field with velocities and heights to compare.
  ASSERT_EQ(water.Step(kEye), S_OK);
  twin.StepVelocities();
  twin.StepHeights(kEye, vertices.data());

  device.ClearLog();
  device.FailNext("VertexBuffer.Lock", D3DERR_DEVICELOST);
  EXPECT_EQ(water.Step(kEye), D3DERR_DEVICELOST);
  twin.StepVelocities();  // what the failed step did: velocities only
  EXPECT_EQ(std::memcmp(water.cells, twin.cells, kWaterCellCount * sizeof(WaterCell)), 0)
      << "velocities advanced, heights not";
  EXPECT_EQ(device.CountOf("VertexBuffer.Unlock"), 0) << "no unlock without a lock";

  device.ClearLog();
  ASSERT_EQ(water.Step(kEye), S_OK);
  // The twin has now done three velocity steps but only two height steps, the same as the surface
  // whose middle step lost its lock. The failed step is neither undone nor caught up.
  twin.StepVelocities();
  twin.StepHeights(kEye, vertices.data());
  EXPECT_EQ(std::memcmp(water.cells, twin.cells, kWaterCellCount * sizeof(WaterCell)), 0);
  const std::vector<std::string> expected = {"VertexBuffer.Lock", "VertexBuffer.Unlock"};
  EXPECT_EQ(device.Names(), expected) << device.Log();
  const fake::RecordedCall* lock = device.Find("VertexBuffer.Lock");
  EXPECT_EQ(lock->Arg(0), 0u);
  // The whole vertex buffer is locked, 4096 * 36 bytes, with no flags.
  EXPECT_EQ(lock->Arg(1), 147456u);
  EXPECT_EQ(lock->Arg(2), 0u);
  EXPECT_EQ(std::memcmp(static_cast<fake::FakeVertexBuffer*>(water.vertexBuffer)->bytes.data(), vertices.data(),
                        147456),
            0);
}

TEST_F(WaterOnFake, StepWithoutABufferFailsCleanly) {
  EXPECT_EQ(water.Step(kEye), D3DERR_INVALIDCALL);
  // The missing buffer is noticed before the device is touched, so the log stays empty.
  EXPECT_TRUE(device.Calls().empty());
}

TEST_F(WaterOnFake, RenderDrawsOneStripAndReturnsTheFirstFailure) {
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  ASSERT_EQ(device.BeginScene(), S_OK);  // the water draws inside the frame's scene
  device.ClearLog();
  ASSERT_EQ(water.Render(), S_OK);
  const std::vector<std::string> expected = {"SetStreamSource", "SetIndices", "DrawIndexedPrimitive"};
  ASSERT_EQ(device.Names(), expected) << "no state of its own:\n" << device.Log();
  const fake::RecordedCall* stream = device.Find("SetStreamSource");
  EXPECT_EQ(stream->Arg(0), 0u);
  EXPECT_EQ(stream->Arg(1), reinterpret_cast<std::uintptr_t>(water.vertexBuffer));
  EXPECT_EQ(stream->Arg(2), 36u);
  const fake::RecordedCall* indices = device.Find("SetIndices");
  EXPECT_EQ(indices->Arg(0), reinterpret_cast<std::uintptr_t>(water.indexBuffer));
  EXPECT_EQ(indices->Arg(1), 0u);
  const fake::RecordedCall* draw = device.Find("DrawIndexedPrimitive");
  // In order: strip, lowest index 0, 4096 vertices, first index 0, 8190 triangles. A strip needs
  // two indices more than it has triangles, so this uses all 8192 in the buffer.
  const std::uintptr_t drawArgs[] = {D3DPT_TRIANGLESTRIP, 0, 4096, 0, 8190};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(draw->Arg(i), drawArgs[i]) << "argument " << i;

  const struct {
    const char* method;
    HRESULT code;
    // Includes the failing call itself: a failure in SetIndices leaves two entries, and the draw
    // is never attempted.
    int callsMade;
  } cases[] = {{"SetStreamSource", E_FAIL, 1}, {"SetIndices", D3DERR_INVALIDCALL, 2},
               {"DrawIndexedPrimitive", D3DERR_DEVICELOST, 3}};
  for (const auto& c : cases) {
    device.ClearLog();
    device.FailNext(c.method, c.code);
    EXPECT_EQ(water.Render(), c.code) << c.method;
    EXPECT_EQ(device.Calls().size(), static_cast<std::size_t>(c.callsMade)) << c.method << ":\n" << device.Log();
  }
  EXPECT_EQ(device.EndScene(), S_OK);
}

TEST(SkyOnFake, RenderDrawsSixFacesFromMemoryWhateverTheResults) {
  fake::RecordingDevice device;
  IDirect3DTexture8* textures[kSkyCubeFaceCount] = {};
  for (IDirect3DTexture8*& texture : textures) {
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
  }
  SkyCube sky;
  sky.SetSize(1000.0f);
  sky.SetDevice(&device);
  sky.SetFaces(textures[0], textures[1], textures[2], textures[3], textures[4], textures[5]);
  // Both methods fail on every call from here on, so a Render that stopped at the first error
  // would leave a short log.
  device.FailAlways("DrawPrimitiveUP", D3DERR_INVALIDCALL);
  device.FailAlways("SetTexture", D3DERR_INVALIDCALL);
  device.ClearLog();
  EXPECT_EQ(sky.Render(), S_OK) << "results of the draws are ignored";

  const auto& calls = device.Calls();
  // One SetVertexShader, then a SetTexture and a draw for each of the six faces: 1 + 6 * 2 = 13.
  ASSERT_EQ(calls.size(), 13u) << device.Log();
  EXPECT_EQ(calls[0].method, "SetVertexShader");
  EXPECT_EQ(calls[0].Arg(0), 0x102u);
  for (int face = 0; face < kSkyCubeFaceCount; ++face) {
    // Entry 0 is the shader, so face 0 uses entries 1 and 2, and face 5 uses entries 11 and 12.
    const fake::RecordedCall& texture = calls[1 + 2 * face];
    const fake::RecordedCall& draw = calls[2 + 2 * face];
    EXPECT_EQ(texture.method, "SetTexture") << "face " << face;
    EXPECT_EQ(texture.Arg(0), 0u) << "stage 0, face " << face;
    EXPECT_EQ(texture.Arg(1), reinterpret_cast<std::uintptr_t>(textures[face])) << "face " << face;
    EXPECT_EQ(draw.method, "DrawPrimitiveUP") << "face " << face;
    EXPECT_EQ(draw.Arg(0), static_cast<std::uintptr_t>(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(draw.Arg(1), 2u);
    EXPECT_EQ(draw.Arg(3), 20u);
    SkyVertex expected[kSkyFaceVertexCount];
    BuildSkyFace(face, 1000.0f, expected);
    // Two strip triangles need four vertices of 20 bytes, so 80 bytes are expected. The fake keeps
    // them even though the draw was made to fail.
    ASSERT_EQ(draw.data.size(), sizeof expected) << "face " << face;
    EXPECT_EQ(std::memcmp(draw.data.data(), expected, sizeof expected), 0) << "face " << face;
  }
  // The sky cube still exists here, so a count of 0 shows that it keeps no reference of its own on
  // the textures; their owner has to keep them alive while it renders.
  for (IDirect3DTexture8* texture : textures) EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(device.LiveObjectCount(), 0u);
}

}  // namespace
