// Build mode: blocks written into the landing area's map.
#include "nav/build.h"

#include <cmath>

#include "platform/platform.h"
#include "base/rounding.h"
#include "noise/random.h"
#include "gen/surface.h"
#include "nav/levels.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "world/tables.h"

bool placeBlock(double heading, ViewGrid& grid, int block, int32_t cx, int32_t cy) {
  if (block < 1 || block > 6) return false;
  // The neighbour the craft faces, one of eight.
  int64_t tx = int64_t(cx) + roundInt(std::cos(heading));
  // Rows grow downward, so the sine is subtracted: heading pi/2 rounds to (0, 1) and gives (cx, cy
  // - 1), while pi/4 rounds both parts to 1 and gives the diagonal (cx + 1, cy - 1).
  int64_t ty = int64_t(cy) - roundInt(std::sin(heading));
  // Beyond the map there is nothing to write into.
  if (!surfaceCell(tx, ty)) return false;
  const BuildingBlock& kind = buildingBlocks[size_t(block)];
  Tile tile(blockGlyph(kind), Glyph(0, 0, 0, 0, ""), kind.flags, nullptr);
  // The narrowing loses nothing, since surfaceCell has already limited both coordinates to 0..128.
  // A solid cell refuses the write, so blocks never replace one.
  if (!writeSurfaceTile(worldState.surface, int32_t(tx), int32_t(ty), tile)) return false;
  grid.markStale();
  return true;
}

bool buildKeys(const Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy,
               const FrameInput& input) {
  for (int d = 1; d <= 6; ++d) {
    if (!input.held(Key1 + d - 1)) continue;
    placeBlock(ship.heading, grid, d, cx, cy);
    restartTimer(navigation.actionTimer); // refused or not
    return true;
  }
  return false;
}

void scatterWalls(ViewGrid& grid) {
  const Tile wall(Glyph(35, 128, 128, 128, ""), Glyph(0, 0, 0, 0, ""), 1, nullptr);
  for (int i = 0; i < 100; ++i) {
    int32_t tx = randomInt(1, 127);
    int32_t ty = randomInt(1, 127);
    // There is no retry: a draw that hits a solid cell is spent, and repeated cells coincide, so
    // fewer than 100 new walls can appear.
    if (surfaceCell(tx, ty)) writeSurfaceTile(worldState.surface, tx, ty, wall);
  }
  grid.markStale();
  restartTimer(navigation.actionTimer);
}
