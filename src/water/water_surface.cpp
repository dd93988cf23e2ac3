// The water height field: construction, tables, drops and the two phases of the step (portable half).
#include "water/water_surface.h"

#include <new>

#include "base/random_source.h"
#include "water/water_optics.h"

namespace {

// Velocities within +-0.01 (inclusive) are left undamped so that small ripples persist.
constexpr float kDampingThreshold = 0.01f;
constexpr float kDamping = 0.99f;
constexpr float kWaveCoupling = 0.2f;         // share of the neighbour-mean difference added per step
constexpr float kEdgeNeighbourWeight = 0.16666667f;    // 1/6
constexpr float kCornerNeighbourWeight = 0.083333336f; // 1/12
constexpr float kGridSpacingPerSize = 0.01587302f;     // 1/63
constexpr float kDropCentre = 0.22f;
constexpr float kDropEdge = 0.125f;
constexpr float kDropCorner = 0.0625f;

inline std::uint32_t CellIndex(std::uint32_t x, std::uint32_t y) {
  return (y & kWaterGridMask) * kWaterGridEdge + (x & kWaterGridMask);
}

}  // namespace

WaterSurface::WaterSurface()
    : size(0.0f),
      invSize(1.0f),
      meanHeight(0.0f),
      indexCount(0),
      vertexCount(0),
      cells(nullptr),
      refractionTable(nullptr),
      device(nullptr),
      indexBuffer(nullptr),
      vertexBuffer(nullptr) {}

WaterSurface::~WaterSurface() { delete[] cells; }

HRESULT WaterSurface::InitTables(float newSize) {
  size = newSize;
  invSize = 1.0f / newSize;
  vertexCount = kWaterCellCount;
  indexCount = kWaterIndexCount;
  if (!refractionTable) refractionTable = SharedRefractionTable();
  if (!cells) {
    cells = new (std::nothrow) WaterCell[kWaterCellCount];
    if (!cells) return E_OUTOFMEMORY;
    for (std::uint32_t i = 0; i < kWaterCellCount; ++i) cells[i] = WaterCell{0.0f, 0.0f};
  }
  return S_OK;
}

HRESULT WaterSurface::AddRandomDrop() {
  if (!cells) return S_OK;  // no field before InitTables: nothing to disturb
  // Column first, then row: the order of the two draws is part of the reproducible sequence.
  const std::uint32_t x = static_cast<std::uint32_t>(RandomNumber()) & kWaterGridMask;
  const std::uint32_t y = static_cast<std::uint32_t>(RandomNumber()) & kWaterGridMask;
  struct Push {
    int dx, dy;
    float amount;
  };
  static const Push kDropShape[] = {
      {0, 0, kDropCentre},    {-1, 0, kDropEdge},     {1, 0, kDropEdge},     {0, -1, kDropEdge},
      {0, 1, kDropEdge},      {-1, -1, kDropCorner},  {1, 1, kDropCorner},   {1, -1, kDropCorner},
      {-1, 1, kDropCorner},
  };
  for (const Push& push : kDropShape) {
    cells[CellIndex(x + static_cast<std::uint32_t>(push.dx), y + static_cast<std::uint32_t>(push.dy))].velocity -=
        push.amount;
  }
  return S_OK;
}

void WaterSurface::StepVelocities() {
  if (!cells) return;
  float sum = 0.0f;
  for (std::uint32_t y = 0; y < kWaterGridEdge; ++y) {
    const WaterCell* row = cells + y * kWaterGridEdge;
    const WaterCell* above = cells + ((y + 1) & kWaterGridMask) * kWaterGridEdge;
    const WaterCell* below = cells + ((y - 1) & kWaterGridMask) * kWaterGridEdge;
    for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) {
      const std::uint32_t left = (x - 1) & kWaterGridMask;
      const std::uint32_t right = (x + 1) & kWaterGridMask;
      // Heights are only read here, so every neighbour is its value from before the step.
      const float mean = (above[x].height + row[right].height + row[left].height + below[x].height) *
                             kEdgeNeighbourWeight +
                         (above[right].height + above[left].height + below[right].height + below[left].height) *
                             kCornerNeighbourWeight;
      WaterCell& cell = cells[y * kWaterGridEdge + x];
      float v = cell.velocity;
      if (v > kDampingThreshold || v < -kDampingThreshold) v = v * kDamping;
      v = v + (mean - cell.height) * kWaveCoupling;
      cell.velocity = v;
      sum += cell.height + v;
    }
  }
  meanHeight = sum / static_cast<float>(vertexCount);
}

namespace {

// A row's heights with one wrapped neighbour at each end: padded[0] is column 63, padded[1 + x] column x,
// padded[65] column 0, so that columns x - 1, x and x + 1 are padded[x], padded[x + 1] and padded[x + 2].
void PadRow(const WaterCell* row, float padded[kWaterGridEdge + 2]) {
  padded[0] = row[kWaterGridMask].height;
  for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) padded[x + 1] = row[x].height;
  padded[kWaterGridEdge + 1] = row[0].height;
}

}  // namespace

void WaterSurface::StepHeights(const D3DXVECTOR3& eye, WaterVertex* vertices) {
  if (!cells) return;
  const float spacing = size * kGridSpacingPerSize;
  const float start = -size / 2.0f;
  constexpr std::uint32_t kLast = kWaterGridMask;
  // One row at a time: first the new heights, then the normals, then the optics of the whole row. The normal of
  // cell (x, y) reads the heights as an in-place scan would leave them: rows below already new (row 63 still old
  // when y = 0), rows above still old (row 0 already new when y = 63); in its own row, the left neighbour new (cell
  // 63 still old when x = 0) and the right one old (cell 0 already new when x = 63). Reading the rows above and
  // below straight from the field gives exactly that, as does pairing the row's new and old heights below.
  float below[kWaterGridEdge + 2];
  float above[kWaterGridEdge + 2];
  float oldHeights[kWaterGridEdge];
  float heights[kWaterGridEdge];
  float leftHeights[kWaterGridEdge];
  float rightHeights[kWaterGridEdge];
  float normalX[kWaterGridEdge];
  float normalZ[kWaterGridEdge];
  float worldXs[kWaterGridEdge];
  float worldX = start;
  for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) {
    worldXs[x] = worldX;
    worldX += spacing;
  }
  float worldZ = start;
  for (std::uint32_t y = 0; y < kWaterGridEdge; ++y) {
    WaterCell* row = cells + y * kWaterGridEdge;
    PadRow(cells + ((y - 1) & kWaterGridMask) * kWaterGridEdge, below);
    PadRow(cells + ((y + 1) & kWaterGridMask) * kWaterGridEdge, above);
    for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) {
      oldHeights[x] = row[x].height;
      // Subtracting the mean keeps the surface's mean level at 0.
      heights[x] = row[x].height + row[x].velocity - meanHeight;
      row[x].height = heights[x];
    }
    leftHeights[0] = oldHeights[kLast];
    for (std::uint32_t x = 1; x < kWaterGridEdge; ++x) leftHeights[x] = heights[x - 1];
    for (std::uint32_t x = 0; x < kLast; ++x) rightHeights[x] = oldHeights[x + 1];
    rightHeights[kLast] = heights[0];
    for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) {
      const float d1 = below[x] - above[x + 2];      // h(x-1, y-1) - h(x+1, y+1)
      const float d2 = below[x + 1] - above[x + 1];  // h(x, y-1) - h(x, y+1)
      const float d3 = below[x + 2] - above[x];      // h(x+1, y-1) - h(x-1, y+1)
      const float d4 = leftHeights[x] - rightHeights[x];
      normalX[x] = d4 + d1 - d3;
      normalZ[x] = d1 + d2 + d3;
    }
    ShadeWaterRow(refractionTable, invSize, worldXs, heights, worldZ, normalX, normalZ, eye,
                  vertices + y * kWaterGridEdge, static_cast<int>(kWaterGridEdge));
    worldZ += spacing;
  }
}

HRESULT WaterSurface::SetDevice(IDirect3DDevice8* newDevice) {
  device = newDevice;
  return S_OK;
}

HRESULT WaterSurface::ClearDevice() {
  device = nullptr;
  return S_OK;
}
