// Moving between the view levels: what each level resets on entry, going down
// and up, and the rules at the edges of each level.
#pragma once

#include <cstdint>

#include "nav/craft.h"
#include "world/tile.h"

struct NavEvents;

constexpr int keepSymbol = -1;

// What entering a level resets, the same through every door into it: Space,
// Ctrl+X, a goto, a bookmark and the address.
struct LevelEntry {
  TileGenerator generator; // of the fresh grid; none: the grid of the level above stays
  int symbol;              // the craft's character code, or keepSymbol
  bool keepsBuildMode;     // only a landing area is built on
  bool wrapsAtEdges;       // else a cell past an edge is held at it
};

// The row of `level`; an unknown level gets the Special level's row.
const LevelEntry& levelEntry(int level);

// The craft at its cell as `level` shows it: its symbol and a fresh grid
// there, unless the level keeps the one it has. Build mode and the mask are
// the caller's, who knows whether this is the level landed on.
void showLevel(int level, Ship& ship, ViewGrid& grid);
// Build mode stays on only on a landing area.
void settleBuildMode(int level);

// A cell coordinate read from outside the game brought into the level's
// extent the way crossing its edge does: wrapped round, or held at the last
// cell of a level whose edge leads out. Unchanged while the extent is unknown.
int32_t levelCell(int level, int64_t v, int32_t extent);

// The records of level `level` entered downwards from the cell (px, py) of
// the level above: the one way in for Space and a goto alike. False, with
// nothing built, when nothing at that cell can be entered.
bool enterLevelRecords(int level, int32_t px, int32_t py);

// The level changes add their messages to `events`.
// Space at rest: enter the object under the craft's cell (cx, cy). Returns
// whether the level changed.
bool goDown(Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy, NavEvents& events);
// Ctrl+X: leave the current object. Returns whether the level changed.
bool goUp(Ship& ship, ViewGrid& grid, NavEvents& events);

// A craft past the level's edge walks into the neighbouring landing area,
// leaves the star system or the orbit, or wraps around.
void applyEdges(Ship& ship, ViewGrid& grid, NavEvents& events);

// The 129 x 129 cells of a landing area, as a safe lookup; nullptr outside.
const Tile* surfaceCell(int64_t x, int64_t y);
