// The inward spiral strip over the water grid; the doubled corner vertices make degenerate, invisible triangles.
#include "water/water_spiral.h"

#include "water/water_surface.h"

namespace {

// Appends index pairs, stopping at the capacity.
struct SpiralWriter {
  std::uint16_t* indices;
  std::uint32_t capacity;
  std::uint32_t count;

  void Pair(int first, int second) {
    if (count < capacity) indices[count++] = static_cast<std::uint16_t>(first);
    if (count < capacity) indices[count++] = static_cast<std::uint16_t>(second);
  }
};

constexpr int kEdge = static_cast<int>(kWaterGridEdge);

}  // namespace

std::uint32_t FillWaterSpiral(std::uint16_t* indices, std::uint32_t capacity, std::uint32_t vertexCount) {
  SpiralWriter out{indices, capacity, 0};
  int a = 0;  // column
  int b = 0;  // row
  // Each ring: along the top row pairing with the row below, down the right side, back along the bottom row,
  // up the left side; then one ring in, two cells narrower.
  for (int n = kEdge; n > 0; n -= 2) {
    for (int i = 0; i < n; ++i, ++a) out.Pair(b * kEdge + a, (b + 1) * kEdge + a);
    a -= 1;
    b += 1;
    if (n > 1) {
      for (int i = 0; i < n - 1; ++i, ++b) out.Pair(b * kEdge + a, b * kEdge + a - 1);
      b -= 1;
      a -= 1;
      for (int i = 0; i < n - 1; ++i, --a) out.Pair(b * kEdge + a, (b - 1) * kEdge + a);
      a += 1;
      b -= 1;
    }
    if (n > 2) {
      for (int i = 0; i < n - 2; ++i, --b) out.Pair(b * kEdge + a, b * kEdge + a + 1);
      b += 1;
      a += 1;
    }
  }
  for (std::uint32_t i = 0; i < out.count; ++i) {
    if (indices[i] >= vertexCount) indices[i] = 0;
  }
  return out.count;
}
