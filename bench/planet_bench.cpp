// Cost of entering orbit (the planet map), landing (the surface map) and of
// regenerating a whole view on the orbit, planet and surface levels.
#include <benchmark/benchmark.h>

#include "gen/noise.h"
#include "gen/planet.h"
#include "gen/random.h"
#include "gen/sources.h"
#include "gen/surface.h"

namespace {
struct BoundPlanet {
  Body planet;
  InterstellarSpace space;
  SurfaceMap area;
  GeneratorSources saved = generatorSources;

  BoundPlanet(int8_t kind, int32_t width) {
    planet.kind = kind;
    planet.width = width;
    planet.height = width / 2;
    planet.seed = 1677722102;
    planet.palette = 3;
    generatorSources.planet = &planet;
    generatorSources.interstellar = &space;
    generatorSources.surface = &area;
    setUpPlanet(planet);
  }
  ~BoundPlanet() { generatorSources = saved; }
};

void planetMapBuild(benchmark::State& state) {
  BoundPlanet bound(int8_t(state.range(0)), int32_t(state.range(1)));
  for (auto _ : state) {
    buildPlanetMap(bound.planet);
    benchmark::DoNotOptimize(planetMap.cells.data());
  }
  state.counters["samples"] = double(bound.planet.width / 128) * (bound.planet.height / 128) * 16;
}

void planetMapArguments(benchmark::internal::Benchmark* b) {
  for (int64_t kind : {2, 3})
    for (int64_t width = 512; width <= 65536; width *= 2) b->Args({kind, width});
  for (int64_t width = 16384; width <= 65536; width *= 2) b->Args({1, width});
}

void surfaceMapBuild(benchmark::State& state) {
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
} // namespace

BENCHMARK(planetMapBuild)->Apply(planetMapArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(surfaceMapBuild)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(viewRegeneration, orbitTile)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(viewRegeneration, planetMapTile)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(viewRegeneration, surfaceTile)->Arg(64)->Unit(benchmark::kMicrosecond);
