// Filling a planet map: the one way every map is made, a run of one row's
// cells (a piece) at a time, whether for a frame on the spot, by the workers
// completing the map in use, ahead on a thread of its own, or whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "gen/planet_map_record.h"
#include "gen/planet_sample.h"
#include "gen/star_system.h"
#include "world/tile.h"

struct RandomSequence;

inline constexpr int planetSamplesPerCell = 16; // 4 x 4 a cell

// What filling a map reads besides the planet.
struct PlanetBuildInputs {
  PlanetNoise noise;                       // tables 1 to 4
  const TerrainClasses* classes = nullptr; // terrain colours
  RandomSequence* sequence = nullptr;      // the jitter draws
  TileAnimator turn = nullptr;             // every cell's animator: the map turning
  int32_t extent = 0;                      // gas giants' band wrap
  int threads = 1;
  const std::atomic<bool>* cancel = nullptr; // looked at between rows
  std::atomic<int32_t>* finishedRows = nullptr; // at the end: rows 0 to it - 1 are in the map
};

// Terrain maps take one jitter draw per sample, 16 per cell, whatever the
// tile (every terrain top is drawn, no ground is); bands take none. So the
// draws of any cell are known before a single sample is made.
uint64_t planetMapDraws(const Body& planet, int32_t columns, int32_t rows);
// Cells (first .. first + count - 1, row) of `planet`'s map into `out`, as a
// whole build makes them; `inputs.sequence` stands where the build's draws
// for the first of them begin, and moves past the last. Any thread.
void buildPlanetMapCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row,
                         int32_t first, int32_t count, Tile* out);
// The whole map of `planet` into `map`, its rows sampled on inputs.threads
// and their draws taken on the calling thread in row order: the cells, and
// where the sequence ends, are those of a build on one thread. False when
// cancelled, the map then built up to inputs.finishedRows.
bool buildPlanetMapInto(PlanetMap& map, const Body& planet, const PlanetBuildInputs& inputs);
// The map cell of colour (r, g, b): every cell is one of these.
Tile planetMapBlock(uint8_t r, uint8_t g, uint8_t b, TileAnimator turn);
// Old contents are discarded; every cell empty. Sizes outside 0..1025, or
// memory that cannot be had, give 0 x 0.
void resizeAnyPlanetMap(PlanetMap& map, int32_t columns, int32_t rows);
// A finished map's colours in the kept form, three bytes a cell. Any thread,
// for a map of its own.
std::vector<uint8_t> planetMapColours(const PlanetMap& map);

// 0 (the default, and below 0): as many cores as the map's size is worth.
void setPlanetBuildThreads(int count);
// The threads a build of this many map cells uses: never more than the
// cores or the rows.
int planetBuildThreads(int32_t columns, int32_t rows);
// The cores this process may run on (its affinity, not the machine's count).
int planetBuildCores();
void resetPlanetBuildSettings();

// Build threads stay below the frames and the X server: on two cores a build
// must take only the time they leave. Linux gives each thread its own nice
// value. The calling thread's.
void yieldToTheFrames();
