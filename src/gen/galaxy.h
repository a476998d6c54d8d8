// The galaxy map's density of simulated stars and the generators of the
// galaxy-map and inter-stellar levels.
#pragma once

#include <cstdint>

#include "world/tile.h"

struct Galaxy {
  double seed = 0;
  int32_t size = 80;
  uint8_t density[81][81] = {}; // [x][y]; row and column 80 stay 0
};

struct InterstellarSpace {
  double seed = 42.0;
  int32_t extent = 8388608; // 2^23 cells a side, wrapping
};

void buildGalaxy(Galaxy& galaxy, double seed);
Tile galaxyMapTile(int32_t x, int32_t y);
Tile interstellarTile(int32_t x, int32_t y);
Glyph starSystemMarker(int32_t x, int32_t y);
