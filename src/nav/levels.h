// Moving between the view levels: the view switch, going down and up, and
// the rules at the edges of each level.
#pragma once

#include <cstdint>

#include "world/tile.h"
#include "world/transition.h"

struct NavEvents;
struct Ship;

// Puts `grid` back to a fresh grid at (x, y) in place: a ViewGrid is too big
// to build as a temporary.
void resetViewGrid(ViewGrid& grid, int32_t x, int32_t y, TileGenerator generator);

// Moves the craft to (x, y), keeps the old view for the blend and starts the
// new one with `generator`; `mask` may be none.
void switchView(Ship& ship, ViewGrid& grid, double x, double y, TileGenerator generator,
                TransitionMask mask);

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

// In a star system, has the map of the planet under the craft, or else of
// the nearest one, built ahead for the orbit entry; elsewhere gives up such a
// build. At rest with nothing being built, builds the bookmarked planets'
// maps ahead; finished maps are kept. Every step; cheap when nothing changes.
void foreseeOrbitEntry(const Ship& ship);

// The 129 x 129 cells of a landing area, as a safe lookup; nullptr outside.
const Tile* surfaceCell(int64_t x, int64_t y);
