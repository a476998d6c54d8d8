// Re-centring the view grid on the craft and drawing it.
#pragma once

#include <cstdint>

#include "world/tile.h"

void refreshViewGrid(ViewGrid& grid, int32_t newX, int32_t newY, int radiusX, int radiusY);
void drawViewGrid(const ViewGrid& grid, long long left, long long top, int radiusX, int radiusY);
