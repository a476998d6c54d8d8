// Cost of entering orbit (the planet map, on one, two and all cores), landing
// (the surface map), regenerating a whole view on the orbit, planet and
// surface levels, and a steady frame over animated water.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "noise/noise.h"
#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/planet_pieces.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "gen/surface.h"
#include "world/view.h"

namespace {
struct BoundPlanet {
  Body planet;
  InterstellarSpace space;
  SurfaceMap area;
  GeneratorSources saved = generatorSources;

  BoundPlanet(int8_t kind, int32_t width, double seed = 1677722102) {
    planet.kind = kind;
    planet.width = width;
    planet.height = width / 2;
    planet.seed = seed;
    planet.palette = 3;
    generatorSources.planet = &planet;
    generatorSources.interstellar = &space;
    generatorSources.surface = &area;
    setUpPlanet(planet);
  }
  ~BoundPlanet() {
    generatorSources = saved;
    resetPlanetBuildSettings();
  }
};

// Arguments: width, kind, threads.
void BM_BuildPlanetMap(benchmark::State& state) {
  BoundPlanet bound(int8_t(state.range(1)), int32_t(state.range(0)));
  setPlanetBuildThreads(int(state.range(2)));
  for (auto _ : state) {
    buildPlanetMap(bound.planet);
    benchmark::DoNotOptimize(planetMap.cells.data());
  }
  state.counters["threads"] = planetBuildThreads(bound.planet.width / 128, bound.planet.height / 128);
  state.counters["samples"] = double(bound.planet.width / 128) * (bound.planet.height / 128) * 16;
}

void planetMapArguments(benchmark::internal::Benchmark* b) {
  const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  // The widths each kind is given: rocky and gaia 512..8192, gas giants 16384..65536.
  for (int64_t kind : {2, 3})
    for (int64_t width = 512; width <= 8192; width *= 2) b->Args({width, kind, cores});
  for (int64_t width = 16384; width <= 65536; width *= 2) b->Args({width, 1, cores});
  // The largest map on one and two threads, for every kind.
  for (int64_t kind : {1, 2, 3})
    for (int64_t threads : {int64_t(1), int64_t(2)}) b->Args({65536, kind, threads});
}

void BM_BuildSurfaceMap(benchmark::State& state) {
  BoundPlanet bound(int8_t(state.range(0)), 8192);
  for (auto _ : state) {
    buildSurfaceMap(bound.area, 1000, 2000, 8192.0 * 2000 + 1000);
    benchmark::DoNotOptimize(bound.area.tiles.data());
  }
}

// One full 73 x 73 view, as the first refresh after a level change makes it.
template <TileGenerator generator>
void viewRegeneration(benchmark::State& state) {
  BoundPlanet bound(3, 65536);
  buildPlanetMap(bound.planet);
  buildSurfaceMap(bound.area, 300, 200, 65536.0 * 200 + 300);
  int32_t centre = int32_t(state.range(0));
  for (auto _ : state) {
    for (int32_t dx = -36; dx <= 36; ++dx)
      for (int32_t dy = -36; dy <= 36; ++dy) benchmark::DoNotOptimize(generator(centre + dx, centre + dy));
  }
}

int waterCells(const ViewGrid& grid) {
  int n = 0;
  for (const Tile& t : grid.tiles) n += t.animator == waterShimmer;
  return n;
}

// The refresh of a view standing still over the wettest spot of a gaia
// planet: every water cell is generated again and shimmers, every frame.
void BM_WaterFrame(benchmark::State& state) {
  usePlatform(headlessBackend());
  BoundPlanet bound(3, 2048);
  int32_t bestX = 0, bestY = 0;
  int best = -1;
  for (int32_t cy = 36; cy < 1024; cy += 73)
    for (int32_t cx = 36; cx < 2048; cx += 73) {
      int n = 0;
      for (int dy = -36; dy <= 36; dy += 6)
        for (int dx = -36; dx <= 36; dx += 6) n += planetMapTile(cx + dx, cy + dy).animator == waterShimmer;
      if (n > best) best = n, bestX = cx, bestY = cy;
    }
  auto grid = std::make_unique<ViewGrid>(bestX, bestY, planetMapTile);
  refreshViewGrid(*grid, bestX, bestY, 36, 36);
  for (auto _ : state) {
    advanceHeadlessClock(0.02); // the shimmer steps every fifth frame
    refreshViewGrid(*grid, bestX, bestY, 36, 36);
    benchmark::DoNotOptimize(grid->tiles[0]);
  }
  state.counters["water"] = waterCells(*grid);
}
} // namespace

BENCHMARK(BM_BuildPlanetMap)->Apply(planetMapArguments)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSurfaceMap)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(viewRegeneration, orbitTile)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(viewRegeneration, planetMapTile)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(viewRegeneration, surfaceTile)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaterFrame)->Unit(benchmark::kMicrosecond);
