// Drawing primitives shared inside the platform.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// An 8 x 8 cell with every pixel written: the glyph's in `colour`, the rest
// in `background`.
void drawOpaqueCell(long long x, long long y, uint8_t code, uint32_t colour, uint32_t background);

// Calls run(x, y, width) for each run of set cells in a cell mask (a bit per
// 8 x 8 cell, as Page::drawn): the run's top-left pixel and width in pixels.
template <typename Run>
void forEachCellRun(const uint64_t (&mask)[textRows][2], Run run) {
  for (int r = 0; r < textRows; ++r)
    for (int w = 0; w < 2; ++w)
      for (uint64_t bits = mask[r][w]; bits;) {
        const int start = __builtin_ctzll(bits);
        const uint64_t rest = ~(bits >> start);
        const int length = rest ? __builtin_ctzll(rest) : 64 - start;
        bits = length + start >= 64 ? 0 : bits & ~(((1ull << length) - 1) << start);
        run(8 * (64 * w + start), 8 * r, 8 * length);
      }
}
