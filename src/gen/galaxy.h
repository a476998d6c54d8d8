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

// v reduced into 0..extent-1 (for a positive extent): v - floor(v / extent) * extent.
int32_t wrapCoordinate(int32_t v, int32_t extent);

void buildGalaxy(Galaxy& galaxy, double seed);
Tile galaxyMapTile(int32_t x, int32_t y);
Tile interstellarTile(int32_t x, int32_t y);
Glyph starSystemMarker(int32_t x, int32_t y);

// The pure mappings inside the generators: a map cell's density to its top
// glyph, and a marked cell's brightness noise m to its star-system glyph.
Glyph galaxyCellGlyph(uint8_t density);
Glyph starSystemGlyph(uint8_t m);
