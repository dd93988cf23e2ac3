// The water surface on Wine's real Direct3D 8 device: its buffers, the step's upload, and the drawn strip.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/random_source.h"
#include "support/hang_guard.h"
#include "support/real_device.h"
#include "water/water_spiral.h"
#include "water/water_surface.h"

namespace {

// Runs the water surface against a real device and checks its buffers, its vertex upload, the
// picture it draws and its behaviour around a reset. The fixture prepares the tables and hands
// over the device, then gives back buffers and device before the base class counts references.
// Buffer contents are compared with values computed in plain memory, by a second surface without a
// device or by calling the spiral function again. Drawing is judged by pixels. The eye position is
// shared by the tests that step the field.
const D3DXVECTOR3 kEye(0.0f, 5.0f, 0.0f);

class WaterOnDevice : public RealDeviceTest {
 protected:
  // No depth buffer: without one the device starts with depth testing off, as these pictures need.
  WaterOnDevice() { setup.depthBuffer = false; }
  void SetUp() override {
    RealDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(water.InitTables(200.0f), S_OK);
    ASSERT_EQ(water.SetDevice(device), S_OK);
  }
  void TearDown() override {
    // The buffers and the surface's hold on the device must go before the base TearDown, which
    // fails a test that leaves references behind.
    water.ReleaseBuffers();
    water.ClearDevice();
    RealDeviceTest::TearDown();
  }
  WaterSurface water;
};

TEST_F(WaterOnDevice, CreatesBothBuffersAsDescribedAndOnlyOnce) {
  HangGuard guard("CreatesBothBuffersAsDescribedAndOnlyOnce", 60000);
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  ASSERT_NE(water.indexBuffer, nullptr);
  ASSERT_NE(water.vertexBuffer, nullptr);

  D3DINDEXBUFFER_DESC indexDesc{};
  ASSERT_EQ(water.indexBuffer->GetDesc(&indexDesc), S_OK);
  // 16384 bytes hold 8192 indices of 16 bits.
  EXPECT_EQ(indexDesc.Size, 16384u);
  EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
  EXPECT_EQ(indexDesc.Usage, 0u);
  EXPECT_EQ(indexDesc.Pool, D3DPOOL_DEFAULT);
  D3DVERTEXBUFFER_DESC vertexDesc{};
  ASSERT_EQ(water.vertexBuffer->GetDesc(&vertexDesc), S_OK);
  // 147456 bytes are 4096 vertices of 36 bytes.
  EXPECT_EQ(vertexDesc.Size, 147456u);
  EXPECT_EQ(vertexDesc.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC));
  EXPECT_EQ(vertexDesc.FVF, 0x152u);
  EXPECT_EQ(vertexDesc.Pool, D3DPOOL_DEFAULT);

  // The index buffer holds the spiral.
  std::vector<std::uint16_t> spiral(kWaterIndexCount);
  FillWaterSpiral(spiral.data(), kWaterIndexCount, kWaterCellCount);
  BYTE* data = nullptr;
  ASSERT_EQ(water.indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
  EXPECT_EQ(std::memcmp(data, spiral.data(), 16384), 0);
  water.indexBuffer->Unlock();

  // A second call creates nothing and takes no further reference.
  IDirect3DIndexBuffer8* indices = water.indexBuffer;
  IDirect3DVertexBuffer8* vertices = water.vertexBuffer;
  // Taken after the first creation, so the buffers' own holds on the device are already included
  // and any increase comes from the second call.
  const ULONG refs = DeviceRefs();
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  EXPECT_EQ(water.indexBuffer, indices);
  EXPECT_EQ(water.vertexBuffer, vertices);
  EXPECT_EQ(DeviceRefs(), refs) << "no new buffer holds the device";
  // The pair reads the count without changing it: a result of 1 means the surface's own reference
  // is the only one.
  indices->AddRef();
  EXPECT_EQ(indices->Release(), 1u);
  vertices->AddRef();
  EXPECT_EQ(vertices->Release(), 1u);
}

TEST_F(WaterOnDevice, StepWritesWhatThePortableStepComputes) {
  HangGuard guard("StepWritesWhatThePortableStepComputes", 60000);
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  // The twin never gets a device. It runs the two halves of a step itself and writes its vertices
  // to ordinary memory, giving a reference for what the upload must contain.
  WaterSurface twin;
  ASSERT_EQ(twin.InitTables(200.0f), S_OK);
  SeedRandom(77);
  for (int i = 0; i < 100; ++i) water.AddRandomDrop();
  // Both batches draw from one shared random source, so it is seeded again with the same value;
  // otherwise the twin would get different drops.
  SeedRandom(77);
  for (int i = 0; i < 100; ++i) twin.AddRandomDrop();

  std::vector<WaterVertex> expected(kWaterCellCount);
  for (int step = 0; step < 3; ++step) {
    ASSERT_EQ(water.Step(kEye), S_OK) << "step " << step;
    twin.StepVelocities();
    twin.StepHeights(kEye, expected.data());
  }
  // The fields are compared bit for bit with no tolerance, which works because both sides run the
  // same arithmetic on the same input in the same order.
  EXPECT_EQ(std::memcmp(water.cells, twin.cells, kWaterCellCount * sizeof(WaterCell)), 0) << "same field";
  EXPECT_EQ(water.meanHeight, twin.meanHeight);
  BYTE* data = nullptr;
  ASSERT_EQ(water.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
  const WaterVertex* written = reinterpret_cast<const WaterVertex*>(data);
  int differing = 0;
  for (std::uint32_t i = 0; i < kWaterCellCount; ++i) {
    // The counter is reached only for a vertex that differs, so it counts them all while just the
    // first five are printed.
    if (std::memcmp(&written[i], &expected[i], sizeof(WaterVertex)) != 0 && differing++ < 5) {
      ADD_FAILURE() << "vertex " << i << " differs: y " << written[i].y << " vs " << expected[i].y;
    }
  }
  EXPECT_EQ(differing, 0);
  water.vertexBuffer->Unlock();
}

TEST_F(WaterOnDevice, RenderCoversTheWholeGridWithOneStrip) {
  HangGuard guard("RenderCoversTheWholeGridWithOneStrip", 60000);
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  ASSERT_EQ(water.Step(kEye), S_OK);

  // Looking straight down: camera (x, z, 1 - y), projected orthographically so the 200 x 200 grid fills the view.
  const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  // Vectors are rows here, so (x, y, z, 1) becomes (x, z, 1 - y).
  const D3DMATRIX view = {{{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1, 1}}};
  // Scaling by 0.01 takes a grid edge at 100 to 1, the edge of the view. Depth becomes (1 - y) /
  // 2, so water at height 0 lies at 0.5 and heights from -1 to 1 stay inside the clip range.
  const D3DMATRIX projection = {{{0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}}};
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  // The caller has to choose the vertex format, because Render sets only the stream and the
  // indices before it draws.
  device->SetVertexShader(kWaterVertexFormat);
  // The vertex colour is the reflection weight with black red, green and blue: every covered pixel turns black.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);

  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), S_OK);
  // Confirms the white background first, so that black pixels found later can only come from the
  // water.
  ASSERT_TRUE(AreaIs(0, 0, kBackBufferEdge, kBackBufferEdge, 0xFFFFFF, 0)) << "cleared to white";
  ASSERT_EQ(device->BeginScene(), S_OK);
  EXPECT_EQ(water.Render(), S_OK);
  ASSERT_EQ(device->EndScene(), S_OK);
  // A border of 4 pixels is left out, so the test looks for holes inside the mesh and does not
  // depend on how its rim is rasterised.
  EXPECT_TRUE(AreaIs(4, 4, kBackBufferEdge - 4, kBackBufferEdge - 4, 0x000000, 8)) << "no hole in the mesh";

  // Render leaves the strip's sources bound; unbind them so the buffers' references are only the surface's.
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
}

TEST_F(WaterOnDevice, ReleaseBuffersDropsBothAndNullsThem) {
  HangGuard guard("ReleaseBuffersDropsBothAndNullsThem", 60000);
  // Taken before any buffer exists, as the count that ReleaseBuffers has to return to.
  const ULONG before = DeviceRefs();
  ASSERT_EQ(water.CreateBuffers(), S_OK);
  EXPECT_EQ(water.ReleaseBuffers(), S_OK);
  EXPECT_EQ(water.indexBuffer, nullptr);
  EXPECT_EQ(water.vertexBuffer, nullptr);
  EXPECT_EQ(DeviceRefs(), before) << "the released buffers no longer hold the device";
  EXPECT_EQ(water.ReleaseBuffers(), S_OK) << "releasing again skips the null buffers";

  // A reset succeeds only when nothing of the default pool is left.
  D3DPRESENT_PARAMETERS parameters = presentParameters;
  EXPECT_EQ(device->Reset(&parameters), S_OK);
  // The surface can make its buffers again after the reset without a new InitTables or SetDevice;
  // TearDown releases this second pair.
  EXPECT_EQ(water.CreateBuffers(), S_OK) << "restored after the reset";
}

}  // namespace
