// The water height field: set-up, drops, both phases of the step, and the vertices they write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/random_source.h"
#include "water/water_optics.h"
#include "water/water_surface.h"

namespace {

// Checks a 64 by 64 wrapping grid of heights and velocities through set-up, random drops and the
// two-phase step. StepVelocities turns height differences into velocities and leaves the mean of
// height plus velocity in meanHeight; StepHeights then adds velocity, subtracts that mean and
// writes one vertex per cell. The order matters, because the second phase uses the velocities and
// the mean left by the first. Small cases with hand-worked numbers come first, and a long run and
// a bit-for-bit comparison with two plain reference scans follow.
const D3DXVECTOR3 kEye(0.0f, 5.0f, 0.0f);

class WaterField : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(water.InitTables(200.0f), S_OK); }
  // Masking with 63 wraps both coordinates, negative ones included: x = -1 gives column 63 and x =
  // 64 gives column 0. Cells are stored row by row, so (5, 2) is index 133.
  WaterCell& Cell(int x, int y) { return water.cells[(y & 63) * 64 + (x & 63)]; }
  // Runs one full step. The velocity phase must come first, since it sets the meanHeight that the
  // height phase subtracts.
  void StepInto(std::vector<WaterVertex>& vertices) {
    vertices.resize(kWaterCellCount);
    water.StepVelocities();
    water.StepHeights(kEye, vertices.data());
  }
  // Adds up in double, so that the rounding of 4096 float additions does not blur the small
  // residue being tested.
  double HeightSum() const {
    double sum = 0.0;
    for (std::uint32_t i = 0; i < kWaterCellCount; ++i) sum += water.cells[i].height;
    return sum;
  }
  WaterSurface water;
};

TEST(WaterSurfaceSetUp, ConstructionAndInitTables) {
  WaterSurface water;
  EXPECT_EQ(water.invSize, 1.0f);
  EXPECT_EQ(water.vertexCount, 0u);
  EXPECT_EQ(water.indexCount, 0u);
  EXPECT_EQ(water.cells, nullptr);
  EXPECT_EQ(water.refractionTable, nullptr);
  EXPECT_EQ(water.device, nullptr);
  EXPECT_EQ(water.AddRandomDrop(), S_OK) << "a drop before the field exists is harmless";

  ASSERT_EQ(water.InitTables(200.0f), S_OK);
  EXPECT_EQ(water.size, 200.0f);
  EXPECT_FLOAT_EQ(water.invSize, 0.005f);
  EXPECT_EQ(water.vertexCount, 4096u);
  EXPECT_EQ(water.indexCount, 8192u);
  ASSERT_NE(water.cells, nullptr);
  for (std::uint32_t i = 0; i < kWaterCellCount; ++i) {
    ASSERT_EQ(water.cells[i].height, 0.0f);
    ASSERT_EQ(water.cells[i].velocity, 0.0f);
  }

  // A second call (a later restore) keeps the field as it is.
  water.cells[100].height = 0.5f;
  // The unchanged pointer rules out a new allocation, and the surviving 0.5 below rules out
  // clearing the old one in place.
  WaterCell* field = water.cells;
  ASSERT_EQ(water.InitTables(200.0f), S_OK);
  EXPECT_EQ(water.cells, field);
  EXPECT_EQ(water.cells[100].height, 0.5f);
}

// Exact comparison is justified here: with all heights and velocities zero, each difference, the
// mean and the slopes are zero, so the normal is (0, 1, 0) without rounding.
TEST_F(WaterField, FlatSurfaceStaysExactlyFlat) {
  std::vector<WaterVertex> vertices;
  for (int step = 0; step < 3; ++step) StepInto(vertices);
  EXPECT_EQ(water.meanHeight, 0.0f);
  for (std::uint32_t i = 0; i < kWaterCellCount; ++i) {
    ASSERT_EQ(water.cells[i].height, 0.0f) << i;
    ASSERT_EQ(vertices[i].y, 0.0f) << i;
    ASSERT_EQ(vertices[i].nx, 0.0f) << i;
    ASSERT_EQ(vertices[i].ny, 1.0f) << i;
    ASSERT_EQ(vertices[i].nz, 0.0f) << i;
  }
}

TEST_F(WaterField, VerticesLieOnTheGridInCellOrder) {
  std::vector<WaterVertex> vertices;
  StepInto(vertices);
  EXPECT_EQ(vertices[0].x, -100.0f);
  EXPECT_EQ(vertices[0].z, -100.0f);
  // The far edge gets a tolerance because the position is reached by 63 rounded additions of about
  // 3.174604, whereas the near edge is -200 / 2 exactly.
  EXPECT_NEAR(vertices[63].x, 100.0f, 1e-3) << "column 63 is the far edge";
  EXPECT_EQ(vertices[63].z, -100.0f);
  EXPECT_EQ(vertices[64].x, -100.0f) << "each row starts again at the near edge";
  EXPECT_NEAR(vertices[64].z, -100.0f + 200.0f / 63.0f, 1e-4);
  EXPECT_NEAR(vertices[4095].x, 100.0f, 1e-3);
  EXPECT_NEAR(vertices[4095].z, 100.0f, 1e-3);
}

TEST_F(WaterField, DropAtTheCornerWrapsAround) {
  SeedRandom(1);
  // Find a seed position that drops at (0, 0): draw pairs until one lands there, then replay it.
  std::uint32_t seed = 0;
  // Starts at 1 so that a seed of 0 can mean that none was found. Both coordinates must be 0, so
  // it does not matter which of the two draws picks the column and which the row.
  for (std::uint32_t candidate = 1; candidate < 100000; ++candidate) {
    SeedRandom(candidate);
    const int r1 = RandomNumber();
    const int r2 = RandomNumber();
    if ((r1 & 63) == 0 && (r2 & 63) == 0) {
      seed = candidate;
      break;
    }
  }
  ASSERT_NE(seed, 0u) << "no seed drops at (0, 0)";
  SeedRandom(seed);
  ASSERT_EQ(water.AddRandomDrop(), S_OK);
  // Row or column 63 stands for -1 after wrapping. The centre gets -0.22, the four side neighbours
  // -0.125 and the four diagonal ones -0.0625, together -0.97.
  const struct {
    int x, y;
    float velocity;
  } expected[] = {{0, 0, -0.22f},     {63, 0, -0.125f},   {1, 0, -0.125f},    {0, 63, -0.125f},
                  {0, 1, -0.125f},    {63, 63, -0.0625f}, {1, 1, -0.0625f},   {1, 63, -0.0625f},
                  {63, 1, -0.0625f}};
  float total = 0.0f;
  for (const auto& cell : expected) {
    EXPECT_EQ(Cell(cell.x, cell.y).velocity, cell.velocity) << "cell (" << cell.x << ", " << cell.y << ")";
    total += cell.velocity;
  }
  float sum = 0.0f;
  for (std::uint32_t i = 0; i < kWaterCellCount; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    sum += water.cells[i].velocity;
    EXPECT_EQ(water.cells[i].height, 0.0f) << "a drop touches no height";
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  // The cells are added here in a different order from the table above, so the two float sums may
  // differ in their last bits.
  EXPECT_FLOAT_EQ(sum, total) << "no other cell moved";
}

TEST_F(WaterField, DampingStartsJustBeyondOneHundredth) {
  const struct {
    const char* what;
    float velocity;
    float expected;
  } cases[] = {
      {"exactly +0.01", 0.01f, 0.01f},
      {"exactly -0.01", -0.01f, -0.01f},
      {"small", 0.004f, 0.004f},
      {"just above +0.01", std::nextafter(0.01f, 1.0f), std::nextafter(0.01f, 1.0f) * 0.99f},
      {"just below -0.01", std::nextafter(-0.01f, -1.0f), std::nextafter(-0.01f, -1.0f) * 0.99f},
      {"large", -0.5f, -0.5f * 0.99f},
  };
  for (const auto& c : cases) {
    // On a flat field the neighbour term is 0, so only the damping acts.
    Cell(10, 20).velocity = c.velocity;
    water.StepVelocities();
    EXPECT_EQ(Cell(10, 20).velocity, c.expected) << c.what;
    // Clearing the velocity is enough to separate the cases, because the height phase never runs
    // here and the field stays flat.
    Cell(10, 20).velocity = 0.0f;
  }
}

TEST_F(WaterField, VelocityPhaseReadsOnlyOldHeights) {
  // One raised cell: each neighbour is pulled up by its weight, the cell itself down, whatever the scan order.
  Cell(5, 5).height = 1.0f;
  water.StepVelocities();
  // The weights are 1/6 for sides and 1/12 for diagonals, and the pull is 0.2 of the difference.
  // The raised cell sees flat neighbours, so it gets (0 - 1) * 0.2 = -0.2; a side neighbour gets
  // about 0.0333, a diagonal one about 0.0167, and (7, 5), two cells away, nothing. An update that
  // read already changed heights would upset these values.
  const struct {
    int x, y;
    float velocity;
  } expected[] = {{5, 5, -0.2f},
                  {4, 5, 0.16666667f * 0.2f},  {6, 5, 0.16666667f * 0.2f},  {5, 4, 0.16666667f * 0.2f},
                  {5, 6, 0.16666667f * 0.2f},  {4, 4, 0.083333336f * 0.2f}, {6, 6, 0.083333336f * 0.2f},
                  {4, 6, 0.083333336f * 0.2f}, {6, 4, 0.083333336f * 0.2f}, {7, 5, 0.0f}};
  for (const auto& cell : expected) {
    EXPECT_FLOAT_EQ(Cell(cell.x, cell.y).velocity, cell.velocity) << "cell (" << cell.x << ", " << cell.y << ")";
  }
  // The nine velocities cancel: -0.2 + 4 * 0.0333 + 4 * 0.0167 = 0. The sum therefore remains the
  // single raised height of 1.
  EXPECT_FLOAT_EQ(water.meanHeight, 1.0f / 4096.0f) << "mean of heights plus new velocities";
  EXPECT_EQ(Cell(5, 5).height, 1.0f) << "heights wait for the second phase";
}

// Subtracting the mean of height plus velocity from each of the 4096 cells cancels the total
// whatever the drops add, so only float rounding is left for the tolerance to absorb.
TEST_F(WaterField, HeightsSumToZeroAfterEveryStep) {
  SeedRandom(12345);
  for (int i = 0; i < 100; ++i) water.AddRandomDrop();
  std::vector<WaterVertex> vertices;
  double largest = 0.0;
  for (int step = 0; step < 200; ++step) {
    SCOPED_TRACE(testing::Message() << "step = " << step);
    // The drop goes in before the step, so its downward velocity is already counted in the mean
    // that this step removes.
    if (step % 7 == 0) water.AddRandomDrop();
    StepInto(vertices);
    EXPECT_NEAR(HeightSum(), 0.0, 2e-3) << "step " << step;
    for (std::uint32_t i = 0; i < kWaterCellCount; ++i) largest = std::max(largest, std::fabs(double(water.cells[i].height)));
    if (testing::Test::HasFailure()) break;  // the first failing step is enough
  }
  // Guards against an empty pass: a field that never moved would also sum to zero.
  EXPECT_GT(largest, 0.01) << "the drops did disturb the surface";
  for (const WaterVertex& vertex : vertices) {
    const float length = std::sqrt(vertex.nx * vertex.nx + vertex.ny * vertex.ny + vertex.nz * vertex.nz);
    ASSERT_NEAR(length, 1.0f, 1e-5f);
    // The vertical component starts at 1 before normalising, so it has to stay positive however
    // steep the slope.
    ASSERT_GT(vertex.ny, 0.0f);
  }
}

TEST_F(WaterField, NormalsUseTheHeightsAsTheScanLeavesThem) {
  // A bump of 0.3 at (20, 10). Row 9 is scanned before the bump moves, row 11 after: the normal above the bump
  // sees its old height, the one below it its new height (0.3 - 0.06 - mean).
  Cell(20, 10).height = 0.3f;
  std::vector<WaterVertex> vertices;
  StepInto(vertices);
  const float mean = 0.3f / 4096.0f;  // sum of height + velocity stays 0.3
  ASSERT_FLOAT_EQ(water.meanHeight, mean);
  // In row 9 the row above has already dropped to -mean, the left neighbour is at 0.005 - mean,
  // and the right one and row 10 are still old: nz = -3 * mean - 0.3. In row 11, row 10 has moved
  // to 0.01, 0.24 and 0.01, each less the mean, and row 12 is still 0: nz = 0.26 - 3 * mean.
  const struct {
    const char* what;
    int y;
    float nx, nz;  // before normalising, with ny = 1
  } cases[] = {
      {"row 9: old bump height", 9, 0.005f - mean, -0.3f - 3.0f * mean},
      {"row 11: new bump height", 11, 0.005f - mean, 0.26f - 3.0f * mean},
  };
  for (const auto& c : cases) {
    const float length = std::sqrt(c.nx * c.nx + 1.0f + c.nz * c.nz);
    const WaterVertex& vertex = vertices[c.y * 64 + 20];
    EXPECT_NEAR(vertex.nx, c.nx / length, 1e-5f) << c.what;
    EXPECT_NEAR(vertex.ny, 1.0f / length, 1e-5f) << c.what;
    EXPECT_NEAR(vertex.nz, c.nz / length, 1e-5f) << c.what;
  }
}

// The plain scan of the first phase, one cell at a time, as the reference for StepVelocities.
void ReferenceVelocityPhase(WaterSurface& water) {
  auto h = [&](int x, int y) { return water.cells[(y & 63) * 64 + (x & 63)].height; };
  float sum = 0.0f;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The grouping and order of these additions are part of the reference, because float
      // addition is not associative and the result is compared bit for bit.
      const float f = (h(x, y + 1) + h(x + 1, y) + h(x - 1, y) + h(x, y - 1)) * 0.16666667f +
                      (h(x + 1, y + 1) + h(x - 1, y + 1) + h(x + 1, y - 1) + h(x - 1, y - 1)) * 0.083333336f;
      WaterCell& cell = water.cells[y * 64 + x];
      float v = cell.velocity;
      // Damping acts on the old velocity, before the pull of the neighbours is added; swapping the
      // two steps would also damp the new pull.
      if (v > 0.01f || v < -0.01f) v = v * 0.99f;
      v = v + (f - cell.height) * 0.2f;
      // Writing in place cannot disturb later cells, since the neighbour term reads heights and
      // never velocities.
      cell.velocity = v;
      sum += cell.height + v;
    }
  }
  water.meanHeight = sum / 4096.0f;
}

// The plain in-place scan of the second phase, one vertex at a time, as the reference for StepHeights.
void ReferenceHeightPhase(WaterSurface& water, const D3DXVECTOR3& eye, WaterVertex* vertices) {
  auto h = [&](int x, int y) -> float& { return water.cells[(y & 63) * 64 + (x & 63)].height; };
  // The factor is about 1/63, not 1/64: 64 vertices have 63 gaps, so the first and last columns
  // lie on the two edges.
  const float spacing = water.size * 0.01587302f;
  float worldZ = -water.size / 2.0f;
  for (int y = 0; y < 64; ++y) {
    float worldX = -water.size / 2.0f;
    for (int x = 0; x < 64; ++x) {
      WaterCell& cell = water.cells[y * 64 + x];
      // The new height is stored at once, so later cells see it. Wrapping makes this visible at
      // the borders: column 63 reads a column 0 that has already moved, while row 0 reads a row 63
      // that has not.
      cell.height = cell.height + cell.velocity - water.meanHeight;
      const float d1 = h(x - 1, y - 1) - h(x + 1, y + 1);
      const float d2 = h(x, y - 1) - h(x, y + 1);
      const float d3 = h(x + 1, y - 1) - h(x - 1, y + 1);
      const float d4 = h(x - 1, y) - h(x + 1, y);
      // The diagonal differences combine so that nx is the left column of three minus the right
      // column, and nz the row before minus the row after. The cell's own height does not enter.
      float nx = d4 + d1 - d3, ny = 1.0f, nz = d1 + d2 + d3;
      NormaliseInPlace(nx, ny, nz);
      ShadeWaterVertex(water.refractionTable, water.invSize, worldX, cell.height, worldZ, nx, ny, nz, eye,
                       &vertices[y * 64 + x]);
      // The position is accumulated rather than computed as x * spacing, which could round
      // differently and break the bitwise comparison of vertices.
      worldX += spacing;
    }
    worldZ += spacing;
  }
}

TEST_F(WaterField, RowWiseStepEqualsThePlainScanBitForBit) {
  WaterSurface reference;
  ASSERT_EQ(reference.InitTables(200.0f), S_OK);
  SeedRandom(4242);
  for (int i = 0; i < 100; ++i) water.AddRandomDrop();
  // Seeding again replays the same 100 drops for the reference. The two loops cannot be merged, as
  // both surfaces draw from one shared random source.
  SeedRandom(4242);
  for (int i = 0; i < 100; ++i) reference.AddRandomDrop();
  // Bumps on the wrapping rows and columns, where the scan order matters most.
  for (int i : {0, 63, 64 * 63, 4095, 64 * 20}) {
    water.cells[i].height = 0.4f;
    reference.cells[i].height = 0.4f;
  }
  std::vector<WaterVertex> got(kWaterCellCount), expected(kWaterCellCount);
  const D3DXVECTOR3 eyes[] = {kEye, D3DXVECTOR3(30.0f, 2.0f, -60.0f), D3DXVECTOR3(0.0f, -3.0f, 0.0f)};
  // The field is not reset between eyes, so the comparison covers 15 successive steps, seen from
  // above the centre, from off to one side and from below the surface.
  for (const D3DXVECTOR3& eye : eyes) {
    for (int step = 0; step < 5; ++step) {
      water.StepVelocities();
      ReferenceVelocityPhase(reference);
      // Comparing after each phase shows which one diverged first, before the height phase can
      // spread a velocity error.
      ASSERT_EQ(std::memcmp(water.cells, reference.cells, kWaterCellCount * sizeof(WaterCell)), 0) << "step " << step;
      ASSERT_EQ(water.meanHeight, reference.meanHeight) << "step " << step;
      water.StepHeights(eye, got.data());
      ReferenceHeightPhase(reference, eye, expected.data());
      ASSERT_EQ(std::memcmp(water.cells, reference.cells, kWaterCellCount * sizeof(WaterCell)), 0) << "step " << step;
      for (std::uint32_t i = 0; i < kWaterCellCount; ++i) {
        ASSERT_EQ(std::memcmp(&got[i], &expected[i], sizeof(WaterVertex)), 0)
            << "vertex " << i << " (x " << i % 64 << ", y " << i / 64 << ") step " << step << ": nz " << got[i].nz
            << " vs " << expected[i].nz << ", u " << got[i].u << " vs " << expected[i].u;
      }
    }
  }
}

}  // namespace
