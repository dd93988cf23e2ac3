// Cost of one water step (both phases, 4096 vertices written to memory) on a surface disturbed by 100 drops.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/random_source.h"
#include "water/water_surface.h"

namespace {

void BM_WaterStep(benchmark::State& state) {
  WaterSurface water;
  if (water.InitTables(200.0f) != S_OK) {
    state.SkipWithError("InitTables failed");
    return;
  }
  // The fixed seed restarts RandomNumber at the same point, so runs draw the same sequence and
  // their timings can be compared.
  SeedRandom(2026);
  for (int i = 0; i < 100; ++i) water.AddRandomDrop();
  std::vector<WaterVertex> vertices(kWaterCellCount);
  const D3DXVECTOR3 eye(0.0f, 5.0f, 0.0f);
  for (auto _ : state) {
    water.StepVelocities();
    // The velocity phase runs first in each iteration, the same order as in the height benchmark's
    // setup.
    water.StepHeights(eye, vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  // Items are vertices, so the report shows vertices per second as well as time per step.
  state.SetItemsProcessed(state.iterations() * kWaterCellCount);
}
BENCHMARK(BM_WaterStep)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The two phases apart, to show which one bounds the step.
void BM_WaterVelocityPhase(benchmark::State& state) {
  WaterSurface water;
  water.InitTables(200.0f);
  SeedRandom(2026);
  for (int i = 0; i < 100; ++i) water.AddRandomDrop();
  for (auto _ : state) {
    water.StepVelocities();
    // StepVelocities hands nothing back here, so this barrier makes the compiler treat its stores
    // as observable.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaterVelocityPhase)->Unit(benchmark::kMicrosecond);

void BM_WaterHeightPhase(benchmark::State& state) {
  WaterSurface water;
  water.InitTables(200.0f);
  SeedRandom(2026);
  for (int i = 0; i < 100; ++i) water.AddRandomDrop();
  // One velocity step before timing follows the drops; the loop then repeats StepHeights alone,
  // with no velocity step in between.
  water.StepVelocities();
  std::vector<WaterVertex> vertices(kWaterCellCount);
  const D3DXVECTOR3 eye(0.0f, 5.0f, 0.0f);
  for (auto _ : state) {
    water.StepHeights(eye, vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaterHeightPhase)->Unit(benchmark::kMicrosecond);

}  // namespace
