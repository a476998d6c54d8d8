// The record a planet map is held in, shared by the map in use and the maps
// built ahead or in tests, and where the orbit view shows its cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gen/tile_store.h"
#include "world/tile.h"

// [column][row] of 128 x 128 blocks of a planet's map.
struct PlanetMap {
  int32_t columns = 0, rows = 0;
  TileStore cells; // column-major: column * rows + row

  Tile& at(int32_t column, int32_t row) { return cells[size_t(column) * rows + row]; }
  const Tile& at(int32_t column, int32_t row) const { return cells[size_t(column) * rows + row]; }
};

constexpr int32_t planetMapStoreSide = 1025; // the start-up store; no planet needs more
constexpr int32_t planetBlock = 128;         // planet-map cells per PlanetMap cell, each axis

// The map cell the orbit view shows (dx, dy) off the disc's centre, for a
// disc of `radius` >= 1 cells that turns one column a clock tick: columns
// repeat every two radii, rows every radius. It may lie outside the map.
struct TurnedCell {
  int64_t column = 0, row = 0;
};
inline TurnedCell turnedCell(int64_t dx, int64_t dy, int64_t radius, uint64_t ticks) {
  // One division a wrap: every frame asks this of each cell of the disc.
  auto wrap = [](int64_t v, int64_t m) {
    const int64_t r = v % m;
    return r < 0 ? r + m : r;
  };
  const int64_t side = 2 * radius, spin = int64_t(ticks % uint64_t(side)); // no overflow at any tick
  return {(wrap(dx + radius, side) + spin) % side, wrap(dy + radius, radius)};
}
