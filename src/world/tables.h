// The fixed tables and the globals made before the game starts: building
// blocks, star classes and the current planet's terrain-class slots.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "world/tile.h"

struct BuildingBlock {
  Glyph glyph;       // its name is the block's name
  uint8_t flags = 0; // copied into the placed Tile; 1 is solid
};

struct StarClass {
  uint32_t colour = 0;
  uint8_t size = 0;
  double probability = 0;
  std::string name;
};

extern std::array<BuildingBlock, 7> buildingBlocks; // 1..6; 0 unused
extern std::array<StarClass, 8> starClasses;
extern std::array<Glyph, 21> terrainClasses;         // slots 0..18 in use

// Start-up and shutdown of the static tables, previousGrid and the world
// state, in their fixed order. Tests call resetStaticTables() to start clean.
void resetStaticTables();
void releaseStaticTables();
