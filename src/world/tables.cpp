// The fixed tables, in the order they are built and torn down.
#include "world/tables.h"

std::array<BuildingBlock, 7> buildingBlocks;
std::array<StarClass, 8> starClasses;
std::array<Glyph, 21> terrainClasses;
ViewGrid previousGrid;

static BuildingBlock block(const char* symbolText, uint8_t r, uint8_t g, uint8_t b,
                           const char* name, uint8_t flags) {
  return {Glyph(static_cast<uint8_t>(symbolText[0]), r, g, b, name), flags};
}

void resetStaticTables() {
  buildingBlocks[1] = block("#", 128, 128, 128, "wall", 1);
  buildingBlocks[2] = block("+", 220, 0, 0, "door", 0);
  buildingBlocks[3] = block(".", 120, 60, 0, "floor", 0);
  buildingBlocks[4] = block("A", 160, 160, 160, "extractor", 1);
  buildingBlocks[5] = block("b", 250, 0, 250, "beacon", 1);
  buildingBlocks[6] = block(".", 0, 255, 0, "lawn", 0);
  terrainClasses.fill(Glyph());
  starClasses = {{
      {0xFFC8C8FF, 250, 0.00001, "Class O"},
      {0xFFA0A0FF, 125, 0.01, "Class B"},
      {0xFFC8C8FF, 50, 0.01, "Class A"},
      {0xFFDCDCA0, 25, 0.05, "Class F"},
      {0xFFFFFF00, 22, 0.15, "Class G"},
      {0xFFC86400, 20, 0.22, "Class K"},
      {0xFFC80005, 10, 0.55, "Class M"},
      {0xFFA0A0A0, 4, 0.01, "Class D"},
  }};
  previousGrid = ViewGrid(0, 0);
}

void releaseStaticTables() {
  previousGrid = ViewGrid(0, 0);
  for (size_t i = starClasses.size(); i-- > 0;) starClasses[i] = StarClass();
  for (size_t i = terrainClasses.size(); i-- > 0;) terrainClasses[i] = Glyph();
  for (size_t i = buildingBlocks.size(); i-- > 1;) buildingBlocks[i] = BuildingBlock();
}

// The tables exist before the entry routine runs.
static const bool tablesBuilt = (resetStaticTables(), true);
