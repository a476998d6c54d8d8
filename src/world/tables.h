// The fixed tables (building blocks, star classes), the current planet's
// terrain-class slots and the view kept for the blend of a level change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "world/tile.h"

struct BuildingBlock {
  uint8_t symbol = 0, r = 0, g = 0, b = 0;
  std::string_view name;
  uint8_t flags = 0; // copied into the placed Tile; 1 is solid
};

struct StarClass {
  uint32_t colour = 0;
  uint8_t size = 0;
  double probability = 0;
  std::string_view name;
};

constexpr std::array<BuildingBlock, 7> buildingBlocks = {{
    {}, // 0 unused
    {'#', 128, 128, 128, "wall", 1},
    {'+', 220, 0, 0, "door", 0},
    {'.', 120, 60, 0, "floor", 0},
    {'A', 160, 160, 160, "extractor", 1},
    {'b', 250, 0, 250, "beacon", 1},
    {'.', 0, 255, 0, "lawn", 0},
}};

constexpr std::array<StarClass, 8> starClasses = {{
    {0xFFC8C8FF, 250, 0.00001, "Class O"},
    {0xFFA0A0FF, 125, 0.01, "Class B"},
    {0xFFC8C8FF, 50, 0.01, "Class A"},
    {0xFFDCDCA0, 25, 0.05, "Class F"},
    {0xFFFFFF00, 22, 0.15, "Class G"},
    {0xFFC86400, 20, 0.22, "Class K"},
    {0xFFC80005, 10, 0.55, "Class M"},
    {0xFFA0A0A0, 4, 0.01, "Class D"},
}};

Glyph blockGlyph(const BuildingBlock& block); // named after the block

// Main thread only: refilled as a planet is entered; threads that build part
// of its map read a copy, or read it while the main thread waits for them.
extern std::array<Glyph, 21> terrainClasses; // slots 0..18 in use

// The terrain classes and previousGrid back to their start-up state, and
// emptied at shutdown.
void resetStaticTables();
void releaseStaticTables();
