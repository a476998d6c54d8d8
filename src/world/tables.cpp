// The current planet's terrain classes, and the start-up state of the
// tables kept between frames.
#include "world/tables.h"

#include "world/transition.h"

std::array<Glyph, 21> terrainClasses;

Glyph blockGlyph(const BuildingBlock& block) {
  return Glyph(block.symbol, block.r, block.g, block.b, Name(block.name));
}

void resetStaticTables() {
  terrainClasses.fill(Glyph());
  levelBlend.previousGrid = ViewGrid(0, 0);
}

void releaseStaticTables() {
  levelBlend.previousGrid = ViewGrid(0, 0);
  for (size_t i = terrainClasses.size(); i-- > 0;) terrainClasses[i] = Glyph();
}
