// Re-centring the view grid on the craft, resetting it for a new level, and
// drawing it.
#pragma once

#include <cstdint>

#include "world/tile.h"
#include "world/transition.h"

// Puts `grid` back to a fresh grid at (x, y) in place: a ViewGrid is too big
// to build as a temporary.
void resetViewGrid(ViewGrid& grid, int32_t x, int32_t y, TileGenerator generator);
// Keeps the old view in previousGrid for the blend, starts a fresh one at
// (x, y) with `generator` and asks for `mask`, which may be none.
void switchViewGrid(ViewGrid& grid, int32_t x, int32_t y, TileGenerator generator,
                    TransitionMask mask);

void refreshViewGrid(ViewGrid& grid, int32_t newX, int32_t newY, int radiusX, int radiusY);
void drawViewGrid(const ViewGrid& grid, long long left, long long top, int radiusX, int radiusY);
