// Build mode: blocks placed in front of the craft and scattered walls.
#pragma once

#include <cstdint>

#include "world/tile.h"

struct FrameInput;
struct Ship;

// Digits 1..6 in build mode: the first held one places its block in the cell
// the craft faces from (cx, cy). Returns whether a digit was handled.
bool buildKeys(const Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy,
               const FrameInput& input);

// Writes block `block` (1..6) at the cell facing (cx, cy); false if refused.
bool placeBlock(double heading, ViewGrid& grid, int block, int32_t cx, int32_t cy);

// N with B: one hundred grey walls at random cells 1..127 of the area.
void scatterWalls(ViewGrid& grid);
