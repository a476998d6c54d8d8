// The record a planet map is held in, shared by the map in use and the maps
// built ahead or in tests.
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
