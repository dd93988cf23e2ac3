// The water height field: construction, tables, drops and the two phases of the step (portable half).
#include "water/water_surface.h"

#include <new>

#include "base/random_source.h"
#include "water/water_optics.h"
#include "water/water_wave_row.h"

namespace {

constexpr float kGridSpacingPerSize = 0.01587302f;  // 1/63
constexpr float kDropCentre = 0.22f;
constexpr float kDropEdge = 0.125f;
constexpr float kDropCorner = 0.0625f;

inline std::uint32_t CellIndex(std::uint32_t x, std::uint32_t y) {
  return (y & kWaterGridMask) * kWaterGridEdge + (x & kWaterGridMask);
}

// Copies a row's heights into the padded layout of water_wave_row.h (a wrapped neighbour at each end).
void PadRow(const WaterCell* row, float* padded) {
  padded[0] = row[kWaterGridMask].height;
  for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) padded[x + 1] = row[x].height;
  padded[kWaterGridEdge + 1] = row[0].height;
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
  // Heights are only read here, so every neighbour is its value from before the step. Rows are padded once and
  // reused as the window of three moves up the grid.
  float padded[3][kPaddedRowLength];
  float velocities[kWaterGridEdge];
  float newVelocities[kWaterGridEdge];
  PadRow(cells + kWaterGridMask * kWaterGridEdge, padded[0]);  // row 63, below row 0
  PadRow(cells, padded[1]);
  float sum = 0.0f;
  for (std::uint32_t y = 0; y < kWaterGridEdge; ++y) {
    WaterCell* row = cells + y * kWaterGridEdge;
    const float* below = padded[y % 3];
    const float* middle = padded[(y + 1) % 3];
    float* above = padded[(y + 2) % 3];
    PadRow(cells + ((y + 1) & kWaterGridMask) * kWaterGridEdge, above);
    for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) velocities[x] = row[x].velocity;
    StepVelocityRow(below, middle, above, velocities, newVelocities);
    // The running sum in scan order, as the mean is defined.
    for (std::uint32_t x = 0; x < kWaterGridEdge; ++x) {
      row[x].velocity = newVelocities[x];
      sum += row[x].height + newVelocities[x];
    }
  }
  meanHeight = sum / static_cast<float>(vertexCount);
}

void WaterSurface::StepInto(const D3DXVECTOR3& eye, WaterVertex* vertices) {
  if (!cells) return;  // no field before InitTables: nothing to step
  StepVelocities();
  StepHeights(eye, vertices);
}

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
  float below[kPaddedRowLength];
  float above[kPaddedRowLength];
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
