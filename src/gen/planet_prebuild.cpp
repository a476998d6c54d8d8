// Planet maps built ahead. The thread reads nothing the main thread writes:
// it draws its own noise tables and terrain classes from its own sequence
// (the ramp values it reads are fixed at start-up), and it writes only its
// own record, which the main thread reads after joining it.
#include "gen/planet_prebuild.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "base/threads.h"
#include "gen/planet.h"
#include "gen/planet_cache.h"
#include "gen/planet_pieces.h"
#include "gen/planet_sample.h"
#include "noise/noise.h"
#include "noise/random.h"

namespace {
struct Prebuild {
  // Set before the thread starts; read only after.
  Body planet;
  int32_t extent = 0;
  TileAnimator turn = nullptr;
  // The thread's own; the main thread reads them after joining it.
  NoiseTable tables[5];
  TerrainClasses classes;
  RandomSequence sequence;
  PlanetMap map;
  std::vector<uint8_t> colours; // of the finished map, to be kept
  bool built = false;
  std::atomic<bool> cancel{false}, finished{false};
  std::atomic<int32_t> finishedRows{0}; // rows 0 to it - 1 are in `map`
  std::thread worker;
};

// Every step of setUpPlanet and buildPlanetMap, on the build's own sequence.
void runPrebuild(Prebuild& p) {
  yieldToTheFrames();
  // The tables as seedPermutationTables(seed, 8) draws them; only 1 to 4 are read.
  reseedSequence(p.sequence, p.planet.seed);
  for (int t = 1; t <= 4; ++t) drawNoiseTable(p.sequence, p.tables[t]);
  reseedSequence(p.sequence, p.planet.seed);
  drawTerrainClasses(p.sequence, p.classes);
  reseedSequence(p.sequence, p.planet.seed);
  PlanetBuildInputs inputs;
  for (int t = 1; t <= 4; ++t) inputs.noise.table[t] = &p.tables[t];
  inputs.classes = &p.classes;
  inputs.sequence = &p.sequence;
  inputs.turn = p.turn;
  inputs.extent = p.extent;
  inputs.threads = 1; // the other core draws the frames meanwhile
  inputs.cancel = &p.cancel;
  inputs.finishedRows = &p.finishedRows;
  p.built = buildPlanetMapInto(p.map, p.planet, inputs);
  if (p.built) p.colours = planetMapColours(p.map);
  p.finished.store(true, std::memory_order_release);
}

// The one build kept; given up and joined at exit at the latest.
struct PrebuildSlot {
  std::unique_ptr<Prebuild> build;
  ~PrebuildSlot() { cancelPrebuild(); }
};
PrebuildSlot slot;
uint64_t taken = 0;

bool buildOf(const Prebuild& p, const Body& planet, int32_t extent) {
  return planetMapKey(p.planet, p.extent) == planetMapKey(planet, extent);
}
} // namespace

void startPrebuild(const Body& planet, int32_t extent, TileAnimator turn) {
  if (planet.kind == Sun || !threadsAvailable) return; // suns have no map; no thread, no head start
  if (slot.build && buildOf(*slot.build, planet, extent)) return;
  cancelPrebuild();
  auto p = std::make_unique<Prebuild>();
  p->planet = planet;
  p->extent = extent;
  p->turn = turn;
  try {
    p->worker = std::thread(runPrebuild, std::ref(*p));
  } catch (const std::system_error&) {
    return; // no thread to be had: the entry builds as it would without one
  }
  slot.build = std::move(p);
}

bool takePrebuild(const Body& planet, int32_t extent, Prebuilt& out) {
  if (!slot.build || !buildOf(*slot.build, planet, extent)) return false;
  std::unique_ptr<Prebuild> p = std::move(slot.build);
  p->cancel.store(true, std::memory_order_relaxed);
  p->worker.join();
  ++taken;
  if (p->built && !p->colours.empty())
    keepPlanetMap(planetMapKey(planet, extent), std::move(p->colours));
  out.map = std::move(p->map);
  out.finished = p->built;
  out.builtRows = p->built ? out.map.rows : p->finishedRows.load(std::memory_order_relaxed);
  out.end = p->sequence;
  return true;
}

void keepPrebuild() {
  Prebuild* p = slot.build.get();
  if (!p || !p->finished.load(std::memory_order_acquire) || !p->built || p->colours.empty()) return;
  keepPlanetMap(planetMapKey(p->planet, p->extent), std::vector<uint8_t>(p->colours));
  p->colours.clear(); // kept: once is enough
}

void cancelPrebuild() {
  if (!slot.build) return;
  slot.build->cancel.store(true, std::memory_order_relaxed);
  slot.build->worker.join();
  slot.build.reset();
}

bool prebuildRunning() { return slot.build && !slot.build->finished.load(std::memory_order_acquire); }

uint64_t prebuildsTaken() { return taken; }
