// The per-frame cost of the view: refresh (steady and scrolling, with and
// without an animated column), drawing a full grid, and one transition frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "noise/noise.h"
#include "world/tables.h"
#include "world/transition.h"
#include "world/view.h"

namespace {

Tile cheapTile(int32_t x, int32_t y) {
  return Tile(Glyph(uint8_t(33 + ((x ^ y) & 63)), uint8_t(x), uint8_t(y), 90, "rock"),
              Glyph(176, 10, 20, 30, "dust"), 0, nullptr);
}

Tile shimmer(Tile generated, int32_t, int32_t) {
  generated.top.b = uint8_t(generated.top.b + 1);
  return generated;
}

// Any 73 consecutive columns hold exactly one multiple of 73.
Tile columnTile(int32_t x, int32_t y) {
  Tile tile = cheapTile(x, y);
  if (x % 73 == 0) tile.animator = shimmer;
  return tile;
}

std::unique_ptr<ViewGrid> readyGrid(TileGenerator generator) {
  auto grid = std::make_unique<ViewGrid>(1000, 1000, generator);
  refreshViewGrid(*grid, 1000, 1000, 36, 36);
  return grid;
}

// Pages with a font: the real one when it loads, else a dense stand-in.
void openPages() {
  usePlatform(headlessBackend());
  std::string error;
  if (!openWindow("bench", error)) {
    for (auto& rows : platform.font)
      for (uint8_t& row : rows) row = 0x5A;
    platform.fontLoaded = true;
    openWindow("bench", error);
  }
}

void BM_RefreshSteady(benchmark::State& state) {
  auto grid = readyGrid(state.range(0) ? columnTile : cheapTile);
  for (auto _ : state) {
    refreshViewGrid(*grid, 1000, 1000, 36, 36);
    benchmark::DoNotOptimize(grid->tiles[0]);
  }
}
BENCHMARK(BM_RefreshSteady)->ArgName("animatedColumn")->Arg(0)->Arg(1);

void BM_RefreshShiftOneCell(benchmark::State& state) {
  auto grid = readyGrid(state.range(0) ? columnTile : cheapTile);
  int32_t x = 1000;
  for (auto _ : state) {
    refreshViewGrid(*grid, ++x, 1000, 36, 36);
    benchmark::DoNotOptimize(grid->tiles[0]);
  }
}
BENCHMARK(BM_RefreshShiftOneCell)->ArgName("animatedColumn")->Arg(0)->Arg(1);

void BM_DrawViewGrid(benchmark::State& state) {
  openPages();
  auto grid = readyGrid(cheapTile);
  for (auto _ : state) {
    drawViewGrid(*grid, 224, 56, 36, 36);
    benchmark::DoNotOptimize(drawingPage().pixels.data());
  }
}
BENCHMARK(BM_DrawViewGrid);

// One frame of a running transition: the blend of two full grids and its drawing.
void BM_TransitionFrame(benchmark::State& state) {
  openPages();
  resetStaticTables();
  seedPermutationTables(42, 8);
  auto current = readyGrid(cheapTile);
  levelBlend.previousGrid = *readyGrid(columnTile);
  TransitionMask mask = state.range(0) ? noiseMask : radialMask;
  float fade = 1;
  for (auto _ : state) {
    levelBlend.transitionMask = mask;
    fade = 0.5f;
    benchmark::DoNotOptimize(drawTransitionFrame(fade, *current, false));
  }
  levelBlend.transitionMask = nullptr;
}
BENCHMARK(BM_TransitionFrame)->ArgName("noiseMask")->Arg(0)->Arg(1);

} // namespace
