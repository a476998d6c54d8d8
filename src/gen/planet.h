// Planets: terrain classes, the coarse planet map shown from orbit, and the
// generators of the orbit and planet-map levels.
#pragma once

#include <atomic>
#include <cstdint>

#include "gen/planet_sample.h"
#include "gen/star_system.h"
#include "gen/tile_store.h"
#include "world/tile.h"

extern const uint8_t vegetationSymbols[20];

// [column][row] of 128 x 128 blocks of the current planet's map.
struct PlanetMap {
  int32_t columns = 0, rows = 0;
  TileStore cells; // column-major: column * rows + row

  Tile& at(int32_t column, int32_t row) { return cells[size_t(column) * rows + row]; }
  const Tile& at(int32_t column, int32_t row) const { return cells[size_t(column) * rows + row]; }
};

extern PlanetMap planetMap;

constexpr int32_t planetMapStoreSide = 1025; // the start-up store; no planet needs more
constexpr int32_t planetBlock = 128;         // planet-map cells per PlanetMap cell, each axis

// Start-up: 1025 x 1025 empty tiles, resident only once written.
void createPlanetMapStore();
// Old contents are discarded; every cell empty. Sizes outside 0..1025, or
// memory that cannot be had, give 0 x 0.
void resizePlanetMap(int32_t columns, int32_t rows);

void setUpPlanet(const Body& planet);
void buildTerrainClasses(double seed); // seed -1 continues the shared sequence
struct RandomSequence;
// The classes buildTerrainClasses(-1) draws, from `sequence` into `out`. Any thread.
void drawTerrainClasses(RandomSequence& sequence, TerrainClasses& out);
// What a planet-map build reads besides the planet: buildPlanetMap gives it
// the current tables and classes and the shared sequence.
struct PlanetBuildInputs {
  PlanetNoise noise;                       // tables 1 to 4
  const TerrainClasses* classes = nullptr; // terrain colours
  RandomSequence* sequence = nullptr;      // the jitter draws
  int32_t extent = 0;                      // gas giants' band wrap
  int threads = 1;
  const std::atomic<bool>* cancel = nullptr; // looked at between rows
  std::atomic<int32_t>* finishedRows = nullptr; // rows 0 to it - 1 are in the map
};
// buildPlanetMap into any map; `map` is written by the calling thread only.
// False when cancelled, the map then unfinished.
bool buildPlanetMapInto(PlanetMap& map, const Body& planet, const PlanetBuildInputs& inputs);
// Terrain maps take one jitter draw per sample, 16 per cell, whatever the
// tile (every terrain top is drawn, no ground is); bands take none. So the
// draws of any cell are known before a single sample is made.
uint64_t planetMapDraws(const Body& planet, int32_t columns, int32_t rows);
// Cells (first .. first + count - 1, row) of `planet`'s map into `out`, as a
// whole build makes them; `inputs.sequence` stands where the build's draws
// for the first of them begin, and moves past the last. Any thread.
void buildPlanetMapCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row,
                         int32_t first, int32_t count, Tile* out);
// The PlanetMap cell of colour (r, g, b): every cell is one of these.
Tile planetMapBlock(uint8_t r, uint8_t g, uint8_t b);
// resizePlanetMap for any map.
void resizePlanetMap(PlanetMap& map, int32_t columns, int32_t rows);

// Samples planetMapTile for `planet`, whatever planet the sources hold, its
// rows spread over threads; the cells and the draws taken from the shared
// sequence are those of a build on one thread.
void buildPlanetMap(const Body& planet);
// 0 (the default, and below 0): as many cores as the map's size is worth.
void setPlanetBuildThreads(int count);
// The threads a build of this many PlanetMap cells uses: never more than the
// cores or the rows.
int planetBuildThreads(int32_t columns, int32_t rows);
// The cores this process may run on (its affinity, not the machine's count).
int planetBuildCores();
void resetPlanetBuildSettings();

Tile orbitTile(int32_t x, int32_t y);
Tile planetRotation(Tile tile, int32_t x, int32_t y);
Tile planetMapTile(int32_t x, int32_t y);
// The temperature of map row `row` (already wrapped into 0..height-1) where
// the elevation is `elevation` and table-4 noise is `tn`: 0..255.
uint8_t planetTemperature(uint8_t tn, uint8_t elevation, int32_t row, int32_t height);
Tile terrainTile(uint8_t elevation, uint8_t temperature, uint8_t humidity, uint8_t vegetation);
// The same over any planet's classes (terrainTile reads the current planet's).
Tile terrainTile(const TerrainClasses& classes, uint8_t elevation, uint8_t temperature,
                 uint8_t humidity, uint8_t vegetation);
Tile gasGiantTile(int32_t x, int32_t y);
Tile waterShimmer(Tile tile, int32_t x, int32_t y);
void resetWaterShimmer();
uint16_t waterShimmerPhase(); // 0..63
