// The planet map in use and the ways into it: kept, built ahead, completed
// while playing, or built whole; and the orbit view that shows it turning.
#include "gen/planet_map.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/rounding.h"
#include "gen/galaxy.h"
#include "gen/planet_cache.h"
#include "gen/planet_pieces.h"
#include "gen/planet_prebuild.h"
#include "gen/planet_progress.h"
#include "gen/planet_sample.h"
#include "gen/sources.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "platform/timers.h"
#include "world/tables.h"

// Fills the planet map and draws from it. Entering a planet sizes the map or moves a prebuilt one
// in, then, unless that one is finished, hands it to a decoding or completion that fills cells
// while the game runs. Reads go through completedCell, so a frame need not wait for the whole map.
// Workers write straight into these cells, so stopCompletion must come before the map is resized,
// replaced or rebuilt. The ways in also share the random sequence, which each must leave where a
// whole build would.
PlanetMap planetMap;

namespace {
const Name distantStarName("distant star"), emptinessName("emptiness");

// The map cell seen at (x, y) when the map turns with the clock. The store
// must have been built for a planet of this height; otherwise empty.
Tile rotatedCell(int32_t x, int32_t y, int64_t radius) {
  const Body& planet = *generatorSources.planet;
  // The radius test also keeps turnedCell from dividing by zero.
  if (radius < 1 || planet.width / planetBlock != planetMap.columns ||
      planet.height / planetBlock != planetMap.rows)
    return Tile();
  // The disc's centre is (512, 512). With radius 40 at tick 5, that point gives column (40 + 5) %
  // 80 = 45 and row 40 % 40 = 0.
  const TurnedCell cell = turnedCell(int64_t(x) - 512, int64_t(y) - 512, radius, clockTicks());
  if (cell.column >= planetMap.columns || cell.row >= planetMap.rows) return Tile();
  return completedCell(planetMap, int32_t(cell.column), int32_t(cell.row));
}

void sizeFor(const Body& planet) {
  resizePlanetMap(planet.width / planetBlock, planet.height / planetBlock);
}
} // namespace

void createPlanetMapStore() { resizePlanetMap(planetMapStoreSide, planetMapStoreSide); }

void resizePlanetMap(int32_t columns, int32_t rows) {
  stopCompletion(); // no worker may write the old cells
  resizeAnyPlanetMap(planetMap, columns, rows);
}

Tile planetMapCell(int32_t column, int32_t row) { return completedCell(planetMap, column, row); }

Tile orbitTile(int32_t x, int32_t y) {
  int64_t radius = roundInt64(generatorSources.planet->height * 0.5 / 128);
  if (distance(x, y, 512, 512) <= double(radius)) return rotatedCell(x, y, radius);
  // Noise values divisible by ten become stars, with greys from 128 (n = 0) to 253 (n = 250); the
  // rest is blank.
  uint8_t n = fractalNoise(x, y, 1024, 1024, 4, humidityNoise);
  uint8_t grey = roundLowByte(n / 2.0 + 128);
  Glyph top = n % 10 == 0 ? Glyph(46, grey, grey, grey, distantStarName)
                          : Glyph(0, 0, 0, 0, emptinessName);
  return Tile(top, Glyph(), 0, nullptr);
}

Tile planetRotation(Tile, int32_t x, int32_t y) {
  return rotatedCell(x, y, roundInt64(generatorSources.planet->height / 128.0));
}

// Tries the cheapest way first: stored colours, then work done ahead, then a fresh completion.
void enterPlanet(const Body& planet, int32_t extent) {
  if (installKeptPlanetMap(planet, extent)) {
    cancelPrebuild();
    return;
  }
  if (installPrebuiltPlanetMap(planet, extent)) return;
  cancelPrebuild();
  enterPlanetMap(planet, extent);
}

bool installKeptPlanetMap(const Body& planet, int32_t extent) {
  // Looked up before anything is touched, so a miss leaves the map and its workers as they were.
  std::shared_ptr<const std::vector<uint8_t>> colours = keptPlanetMapColours(planet, extent);
  if (!colours) return false;
  sizeFor(planet);
  // Decoding stored colours draws no jitter, so the draws a build would take are skipped here. A
  // 10 x 5 terrain map skips 10 * 5 * 16 = 800, a gas giant none. Needs sizeFor first, as the
  // count comes from the map's size.
  skipDraws(sharedRandom(), planetMapDraws(planet, planetMap.columns, planetMap.rows));
  startDecoding(planetMap, planet, extent, std::move(colours), planetRotation);
  return true;
}

bool installPrebuiltPlanetMap(const Body& planet, int32_t extent) {
  Prebuilt taken;
  if (!takePrebuild(planet, extent, taken)) return false;
  stopCompletion();
  if (taken.finished) {
    planetMap = std::move(taken.map);
    // The build ahead ended its draws here; adopting that state continues the shared sequence as
    // if the map had been built on entry.
    sharedRandom() = taken.end;
    return true;
  }
  if (taken.map.columns != planet.width / planetBlock || taken.map.rows != planet.height / planetBlock) {
    enterPlanetMap(planet, extent); // stopped before its map was even sized
    return true;
  }
  planetMap = std::move(taken.map);
  // Rows below builtRows are already in the map, so completion carries on from there.
  startCompletion(planetMap, planet, extent, taken.builtRows, planetRotation);
  return true;
}

void enterPlanetMap(const Body& planet, int32_t extent) {
  // Also gives up the previous completion, through resizePlanetMap.
  sizeFor(planet);
  startCompletion(planetMap, planet, extent, 0, planetRotation);
}

void finishPlanetMap() { finishCompletion(); }

void stopPlanetMap() { stopCompletion(); }

bool planetMapComplete() { return completionDone(); }

void keepCompletedPlanetMap() { keepCompletion(); }

void keepPrebuiltPlanetMap() { keepPrebuild(); }

bool planetMapKept(const Body& planet, int32_t extent) {
  // Calls the overload in planet_cache.h that takes a key, not itself.
  return planetMapKept(planetMapKey(planet, extent));
}

void prebuildPlanetMap(const Body& planet, int32_t extent) {
  startPrebuild(planet, extent, planetRotation);
}

void cancelPlanetPrebuild() { cancelPrebuild(); }

bool planetPrebuildRunning() { return prebuildRunning(); }

uint64_t planetPrebuildsInstalled() { return prebuildsTaken(); }

void setPlanetMapThreads(int count) { setPlanetBuildThreads(count); }

void forgetPlanetMaps() {
  cancelPrebuild(); // first: its thread reads the ramp values
  stopCompletion();
  clearPlanetMapCache();
  resizePlanetMap(0, 0);
  resetPlanetBuildSettings();
}

void buildPlanetMap(const Body& planet) {
  if (planet.kind == Sun) return;
  // buildPlanetMapInto resizes the cells itself without stopping workers, so they must be stopped
  // here.
  stopCompletion();
  PlanetBuildInputs inputs;
  inputs.noise = sharedPlanetNoise();
  inputs.classes = &terrainClasses;
  inputs.sequence = &sharedRandom();
  inputs.turn = planetRotation;
  // Only gas giants wrap their bands around the interstellar extent; terrain samples never leave
  // the map.
  inputs.extent = planet.kind == GasGiant ? generatorSources.interstellar->extent : 0;
  // With no thread count set, small maps stay on the calling thread: 10 x 5 cells are 800 samples,
  // under the 4096 that earn another thread.
  inputs.threads = planetBuildThreads(planet.width / planetBlock, planet.height / planetBlock);
  buildPlanetMapInto(planetMap, planet, inputs);
}
