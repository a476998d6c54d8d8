// Drawing primitives shared inside the platform.
#pragma once

#include <cstdint>

// An 8 x 8 cell with every pixel written: the glyph's in `colour`, the rest
// in `background`.
void drawOpaqueCell(long long x, long long y, uint8_t code, uint32_t colour, uint32_t background);
