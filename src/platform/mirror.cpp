// The one-picture mirror. Only the candidate cells are compared, a row of
// eight pixels at a time in a loop plain enough to become vector code: a
// standing frame checks a few dozen cells instead of the whole page.
#include "platform/mirror.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/draw.h"

namespace {

// Both pointers start at a cell's top left pixel inside a full-width picture, so adding
// screenWidth steps down one row. The row loop has no early exit; the test waits until eight
// differences are gathered.
bool cellDiffers(const uint32_t* a, const uint32_t* b) {
  for (int k = 0; k < 8; ++k, a += screenWidth, b += screenWidth) {
    uint32_t any = 0;
    for (int i = 0; i < 8; ++i) any |= a[i] ^ b[i];
    if (any != 0) return true;
  }
  return false;
}

void copyCell(const uint32_t* from, uint32_t* to) {
  for (int k = 0; k < 8; ++k, from += screenWidth, to += screenWidth) std::memcpy(to, from, 8 * sizeof *to);
}

void canvasBytesOf(const uint32_t* pixels, size_t count, uint8_t* rgba) {
  if constexpr (std::endian::native == std::endian::little) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = pixels[i];
      // Red and blue trade places: 0xFF112233 becomes 0xFF332211, which little-endian memory holds
      // as 11 22 33 FF.
      const uint32_t bytes = 0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
      std::memcpy(rgba + 4 * i, &bytes, 4);
    }
  } else {
    for (size_t i = 0; i < count; ++i, rgba += 4) {
      const uint32_t p = pixels[i];
      rgba[0] = static_cast<uint8_t>(p >> 16);
      rgba[1] = static_cast<uint8_t>(p >> 8);
      rgba[2] = static_cast<uint8_t>(p);
      rgba[3] = 0xFF;
    }
  }
}

void takeWholePage(PictureMirror& mirror, const Page& page) {
  mirror.pixels = page.pixels;
  mirror.rgba.resize(4 * page.pixels.size());
  canvasBytesOf(mirror.pixels.data(), mirror.pixels.size(), mirror.rgba.data());
  // Marking every cell makes the next update compare the whole page, since the other page's
  // changed mask knows nothing of this copy.
  for (auto& row : mirror.updated) row[0] = row[1] = ~0ull;
  mirror.firstRow = 0;
  mirror.lastRow = screenHeight - 1;
}

} // namespace

// Reads page.changed, so it must run before selectPages clears that mask after presenting.
bool updateMirror(PictureMirror& mirror, const Page& page) {
  if (mirror.pixels.size() != page.pixels.size() || mirror.rgba.size() != 4 * page.pixels.size()) {
    takeWholePage(mirror, page);
    return true;
  }
  uint64_t candidates[textRows][2];
  for (int r = 0; r < textRows; ++r)
    for (int w = 0; w < 2; ++w) {
      // The last update's cells are taken here before the mask is emptied to collect this
      // update's.
      candidates[r][w] = page.changed[r][w] | mirror.updated[r][w];
      mirror.updated[r][w] = 0;
    }
  int first = screenHeight, last = -1;
  forEachCellRun(candidates, [&](int x, int y, int width) {
    for (int cx = x; cx < x + width; cx += 8) {
      const ptrdiff_t at = ptrdiff_t(y) * screenWidth + cx;
      if (!cellDiffers(page.pixels.data() + at, mirror.pixels.data() + at)) continue;
      // The copy comes first because the byte conversion below reads from the mirror, not the
      // page.
      copyCell(page.pixels.data() + at, mirror.pixels.data() + at);
      for (int k = 0; k < 8; ++k) {
        const ptrdiff_t row = at + ptrdiff_t(k) * screenWidth;
        canvasBytesOf(mirror.pixels.data() + row, 8, mirror.rgba.data() + 4 * row);
      }
      // A mask word spans 64 cells, or 512 pixels: cx 520 is column 65, so word 1, bit 1.
      mirror.updated[y / 8][cx / 512] |= 1ull << (cx / 8 % 64);
      first = std::min(first, y);
      // No maximum is taken, so this relies on the runs arriving from the top of the page down.
      last = y + 7;
    }
  });
  // With no cell changed the range becomes 0 to -1, which is empty.
  mirror.firstRow = last < 0 ? 0 : first;
  mirror.lastRow = last;
  return last >= 0;
}
