// Cost of the noise and of the galaxy and star-system generators.
#include <benchmark/benchmark.h>

#include <vector>

#include "gen/galaxy.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "gen/star_system.h"
#include "world/tables.h"

namespace {
constexpr int32_t startX = 4194312, startY = 4194292;

struct BenchWorld {
  Galaxy galaxy;
  InterstellarSpace space;
  StarSystem system;
};

// The galaxy tables, the records bound, and a star system near the start.
BenchWorld& benchWorld() {
  static BenchWorld* world = [] {
    auto* w = new BenchWorld;
    resetStaticTables();
    fillRampValues();
    generatorSources.galaxy = &w->galaxy;
    generatorSources.interstellar = &w->space;
    generatorSources.starSystem = &w->system;
    buildGalaxy(w->galaxy, 42);
    seedPermutationTables(42, 8);
    buildStarSystem(w->system, 4194345, startY);
    seedPermutationTables(42, 8);
    return w;
  }();
  return *world;
}

void fractalNoiseAt(benchmark::State& state, double wrap) {
  benchWorld();
  const double scale = double(state.range(0));
  int32_t i = 0;
  for (auto _ : state) {
    double x = startX + (i & 1023), y = startY + (i >> 10 & 1023);
    benchmark::DoNotOptimize(fractalNoise(x, y, wrap, wrap, scale, 1));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// BM_FractalNoise/<scale>: the name earlier runs were compared under.
void BM_FractalNoise(benchmark::State& state) { fractalNoiseAt(state, 8388608); }
BENCHMARK(BM_FractalNoise)->Arg(2)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

// BM_FractalNoise/<scale>/<wrap>. A wrap of 8,388,608 (inter-stellar space,
// gas giants) is a multiple of 256 at every octave; 1,000 is at none, as the
// low octaves of the rocky and gaia maps are not.
void BM_FractalNoiseWrapped(benchmark::State& state) { fractalNoiseAt(state, double(state.range(1))); }
BENCHMARK(BM_FractalNoiseWrapped)
    ->Name("BM_FractalNoise")
    ->ArgsProduct({{2, 8, 16, 32, 64}, {8388608, 1000}});

// A planet-map row's samples through the batch path: arguments wrap, then
// the tables read in one pass (1: each table a pass of its own), two tables
// at scale 128 as a gas giant's bands take them.
void BM_FractalNoiseRow(benchmark::State& state) {
  benchWorld();
  const double wrap = double(state.range(0));
  const bool together = state.range(1) == 2;
  std::vector<double> xs;
  for (int32_t j = 0; j < 512; ++j)
    for (int32_t b : {1, 33, 65, 97}) xs.push_back(j * 128 + b);
  std::vector<uint8_t> one(xs.size()), two(xs.size());
  const NoiseTable* tables[2] = {&noiseTable(1), &noiseTable(2)};
  uint8_t* outs[2] = {one.data(), two.data()};
  double y = 1;
  for (auto _ : state) {
    if (together) {
      fractalNoiseRows(tables, 2, xs.data(), y, xs.size(), wrap, wrap, 128, outs);
    } else {
      fractalNoiseRow(*tables[0], xs.data(), y, xs.size(), wrap, wrap, 128, one.data());
      fractalNoiseRow(*tables[1], xs.data(), y, xs.size(), wrap, wrap, 128, two.data());
    }
    benchmark::DoNotOptimize(one.data());
    benchmark::DoNotOptimize(two.data());
    y += 32;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()) * 2);
}
BENCHMARK(BM_FractalNoiseRow)->ArgsProduct({{8388608, 1000}, {1, 2}})->Unit(benchmark::kMicrosecond);

void BM_InterstellarTile(benchmark::State& state) {
  benchWorld();
  int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(interstellarTile(startX + (i & 1023), startY + (i >> 10 & 1023)));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterstellarTile);

void BM_BuildStarSystem(benchmark::State& state) {
  BenchWorld& world = benchWorld();
  StarSystem system;
  for (auto _ : state) {
    // Each build needs the galaxy's tables for the nebula colour.
    seedPermutationTables(42, 8);
    buildStarSystem(system, 4194345, startY);
    benchmark::DoNotOptimize(system);
  }
  seedPermutationTables(42, 8);
  benchmark::DoNotOptimize(world);
}
BENCHMARK(BM_BuildStarSystem);

// All 5,329 cells of a view, as entering a level generates them.
void regenerateView(benchmark::State& state, TileGenerator generator, int32_t cx, int32_t cy) {
  static Tile cells[73 * 73];
  for (auto _ : state) {
    for (int dx = -36; dx <= 36; ++dx)
      for (int dy = -36; dy <= 36; ++dy) cells[(dx + 36) * 73 + dy + 36] = generator(cx + dx, cy + dy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 73 * 73);
}

void BM_RegenerateInterstellarView(benchmark::State& state) {
  benchWorld();
  regenerateView(state, interstellarTile, startX, startY);
}
BENCHMARK(BM_RegenerateInterstellarView)->Unit(benchmark::kMillisecond);

void BM_RegenerateGalaxyMapView(benchmark::State& state) {
  benchWorld();
  regenerateView(state, galaxyMapTile, 40, 40);
}
BENCHMARK(BM_RegenerateGalaxyMapView)->Unit(benchmark::kMillisecond);

void BM_RegenerateStarSystemView(benchmark::State& state) {
  benchWorld();
  seedPermutationTables(benchWorld().system.seed, 3);
  regenerateView(state, starSystemTile, 551, 380); // centred on the sun
  seedPermutationTables(42, 8);
}
BENCHMARK(BM_RegenerateStarSystemView)->Unit(benchmark::kMillisecond);
} // namespace
