// The current planet's terrain classes and the view kept for the blend.
#include "world/tables.h"

std::array<Glyph, 21> terrainClasses;
ViewGrid previousGrid;

Glyph blockGlyph(const BuildingBlock& block) {
  return Glyph(block.symbol, block.r, block.g, block.b, Name(block.name));
}

void resetStaticTables() {
  terrainClasses.fill(Glyph());
  previousGrid = ViewGrid(0, 0);
}

void releaseStaticTables() {
  previousGrid = ViewGrid(0, 0);
  for (size_t i = terrainClasses.size(); i-- > 0;) terrainClasses[i] = Glyph();
}
