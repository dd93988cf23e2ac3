// The animated water plane: a 64 x 64 height field on a torus, its drops and step, and its mesh on the device.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "d3dx/d3dx_math.h"
#include "water/refraction_table.h"
#include "water/water_vertex.h"

struct IDirect3DDevice8;
struct IDirect3DIndexBuffer8;
struct IDirect3DVertexBuffer8;

constexpr std::uint32_t kWaterGridEdge = 64;  // cells per row and per column; neighbours wrap with a mask of 63
constexpr std::uint32_t kWaterGridMask = kWaterGridEdge - 1;
constexpr std::uint32_t kWaterCellCount = kWaterGridEdge * kWaterGridEdge;  // 4096, one vertex each
constexpr std::uint32_t kWaterIndexCount = 8192;                            // the spiral strip's length

// One cell of the height field: height in world units (up is +y) and its change per step.
struct WaterCell {
  float height;
  float velocity;
};

class WaterSurface {
 public:
  WaterSurface();
  ~WaterSurface();
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  // Once: the edge length (world units), the counts, the shared refraction table, and a flat field at rest.
  // E_OUTOFMEMORY when the cells cannot be allocated. An existing field is kept.
  HRESULT InitTables(float size);
  // Pushes a random cell and its eight neighbours down (velocities only). Always S_OK.
  HRESULT AddRandomDrop();
  // One time step: velocities, then heights and the 4096 vertices written into the vertex buffer. eye is the eye
  // position in world units. S_OK, or the code of a failed vertex-buffer lock (the velocities stay advanced).
  HRESULT Step(const D3DXVECTOR3& eye);

  // The two phases of Step, usable without a device. Phase 1 updates every velocity and meanHeight.
  void StepVelocities();
  // Phase 2 advances the heights and writes vertexCount vertices (cell order) to vertices.
  void StepHeights(const D3DXVECTOR3& eye, WaterVertex* vertices);
  // Both phases, the vertices into the caller's memory (vertexCount of them): the step of a build that uploads
  // the vertices itself.
  void StepInto(const D3DXVECTOR3& eye, WaterVertex* vertices);

  // The device half; the buffers live in the default pool and go away with every device reset.
  HRESULT SetDevice(IDirect3DDevice8* newDevice);
  HRESULT ClearDevice();
  HRESULT CreateBuffers();   // creates whichever buffer does not exist yet; fills the index strip
  HRESULT ReleaseBuffers();  // releases both buffers and nulls them
  HRESULT Render();          // one indexed strip of indexCount - 2 triangles with the current states

  float size;
  float invSize;
  float meanHeight;
  std::uint32_t indexCount;
  std::uint32_t vertexCount;
  WaterCell* cells;  // kWaterCellCount, row by row: cell (x, y) is cells[y * 64 + x]
  const RefractionEntry* refractionTable;  // entry i at refractionTable[i]; i in -256..255 is valid
  IDirect3DDevice8* device;                // borrowed
  IDirect3DIndexBuffer8* indexBuffer;      // owned
  IDirect3DVertexBuffer8* vertexBuffer;    // owned
};
