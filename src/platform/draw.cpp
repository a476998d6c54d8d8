// Clipped drawing on the work page: page clears, boxes and 8 x 8 glyphs.
//
// A view draws over ten thousand glyphs a frame, so a glyph row is drawn as
// a whole: its font byte selects a precomputed mask of eight pixels, and the
// row is written with a few vector operations instead of eight tests.
#include "platform/draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

namespace {
// Lane c of rowMasks[bits] is all ones where bit 7 - c is set: the pixel
// c places right of the glyph's left edge.
struct alignas(32) RowMask {
  uint32_t lane[8];
};

constexpr std::array<RowMask, 256> makeRowMasks() {
  std::array<RowMask, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits)
    for (unsigned c = 0; c < 8; ++c) masks[bits].lane[c] = (bits & (0x80u >> c)) ? ~0u : 0u;
  return masks;
}

constexpr std::array<RowMask, 256> rowMasks = makeRowMasks();

Page& workPage() { return platform.pages[platform.workPage]; }
void fillPixels(uint32_t* pixels, size_t count, uint32_t colour);

// Marks the cells of a box already clipped to the page as written.
void markCells(long long x1, long long y1, long long x2, long long y2) {
  Page& page = workPage();
  const int c1 = static_cast<int>(x1 >> 3), c2 = static_cast<int>(x2 >> 3);
  for (long long r = y1 >> 3; r <= y2 >> 3; ++r)
    for (int w = 0; w < 2; ++w) {
      const int low = std::max(c1, 64 * w) - 64 * w, high = std::min(c2, 64 * w + 63) - 64 * w;
      if (low > high) continue;
      const uint64_t upTo = high == 63 ? ~0ull : (1ull << (high + 1)) - 1;
      page.drawn[r][w] |= upTo & ~((1ull << low) - 1);
    }
}

// A whole cell at (x, y): up to four grid cells when it is off the grid.
inline void markCell(long long x, long long y) {
  if (((x | y) & 7) == 0) {
    workPage().drawn[y >> 3][x >> 9] |= 1ull << (x >> 3 & 63);
    return;
  }
  markCells(x, y, x + 7, y + 7);
}

// Blanks the written cells, a run of them eight lines at a time, and adds
// them to the cells changed since the page was last shown.
void clearDrawnCells(Page& page) {
  uint32_t* pixels = page.pixels.data();
  forEachCellRun(page.drawn, [pixels](int x, int y, int width) {
    uint32_t* line = pixels + static_cast<size_t>(y) * screenWidth + x;
    for (int k = 0; k < 8; ++k, line += screenWidth) fillPixels(line, size_t(width), 0xFF000000u);
  });
  for (int r = 0; r < textRows; ++r)
    for (int w = 0; w < 2; ++w) {
      page.cleared[r][w] |= page.drawn[r][w];
      page.drawn[r][w] = 0;
    }
}

bool wholeCellOnPage(long long x, long long y) {
  return x >= 0 && y >= 0 && x <= screenWidth - 8 && y <= screenHeight - 8;
}

#if defined(__SSE2__)
struct Row {
  __m128i left, right;
};

inline Row fillRow(uint32_t colour) {
  __m128i c = _mm_set1_epi32(static_cast<int>(colour));
  return {c, c};
}

inline Row loadRow(const uint32_t* line) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4))};
}

inline void storeRow(uint32_t* line, Row row) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(line), row.left);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4), row.right);
}

// `over` where the font bits are set, `under` elsewhere.
inline Row selectRow(unsigned bits, Row over, Row under) {
  const __m128i* m = reinterpret_cast<const __m128i*>(rowMasks[bits].lane);
  __m128i ml = _mm_load_si128(m), mr = _mm_load_si128(m + 1);
  return {_mm_or_si128(_mm_and_si128(ml, over.left), _mm_andnot_si128(ml, under.left)),
          _mm_or_si128(_mm_and_si128(mr, over.right), _mm_andnot_si128(mr, under.right))};
}
#else
struct Row {
  uint32_t pixel[8];
};

inline Row fillRow(uint32_t colour) {
  Row row;
  std::fill(row.pixel, row.pixel + 8, colour);
  return row;
}

inline Row loadRow(const uint32_t* line) {
  Row row;
  std::memcpy(row.pixel, line, sizeof row.pixel);
  return row;
}

inline void storeRow(uint32_t* line, Row row) { std::memcpy(line, row.pixel, sizeof row.pixel); }

inline Row selectRow(unsigned bits, Row over, Row under) {
  Row row;
  for (int c = 0; c < 8; ++c) {
    uint32_t m = rowMasks[bits].lane[c];
    row.pixel[c] = (over.pixel[c] & m) | (under.pixel[c] & ~m);
  }
  return row;
}
#endif

void fillPixels(uint32_t* pixels, size_t count, uint32_t colour) {
  size_t i = 0;
#if defined(__SSE2__)
  const Row row = fillRow(colour);
  for (; i + 8 <= count; i += 8) storeRow(pixels + i, row);
#endif
  for (; i < count; ++i) pixels[i] = colour;
}

// The slow path for a cell partly off the page.
void drawClippedCell(long long x, long long y, uint8_t code, uint32_t colour, bool opaque,
                     uint32_t background) {
  if (x <= -8 || y <= -8 || x >= screenWidth || y >= screenHeight) return;
  markCells(std::max(x, 0LL), std::max(y, 0LL), std::min(x + 7, screenWidth - 1LL),
            std::min(y + 7, screenHeight - 1LL));
  uint32_t* pixels = workPage().pixels.data();
  const uint8_t* rows = platform.font[code];
  for (int r = 0; r < 8; ++r) {
    long long py = y + r;
    if (py < 0 || py >= screenHeight) continue;
    uint32_t* line = pixels + py * screenWidth;
    for (int c = 0; c < 8; ++c) {
      long long px = x + c;
      if (px < 0 || px >= screenWidth) continue;
      if (rows[r] & (0x80 >> c)) line[px] = colour;
      else if (opaque) line[px] = background;
    }
  }
}

uint32_t* cellOrigin(long long x, long long y) {
  return workPage().pixels.data() + y * screenWidth + x;
}

// Rows of a lower and an upper glyph on a whole cell: upper over lower over
// what the page holds; a layer of empty rows draws nothing.
void drawLayerRows(long long x, long long y, const uint8_t* lowerRows, uint32_t lowerColour,
                   const uint8_t* upperRows, uint32_t upperColour) {
  const Row lowerInk = fillRow(lowerColour), upperInk = fillRow(upperColour);
  uint32_t* line = cellOrigin(x, y);
  bool wrote = false;
  for (int r = 0; r < 8; ++r, line += screenWidth) {
    unsigned g = lowerRows[r], t = upperRows[r];
    if ((g | t) == 0) continue;
    wrote = true;
    if (t == 0xFF) {
      storeRow(line, upperInk);
      continue;
    }
    Row row = g == 0xFF ? lowerInk : loadRow(line);
    if (g != 0 && g != 0xFF) row = selectRow(g, lowerInk, row);
    if (t != 0) row = selectRow(t, upperInk, row);
    storeRow(line, row);
  }
  if (wrote) markCell(x, y);
}

const uint8_t noRows[8] = {};

void drawTransparentCell(long long x, long long y, uint8_t code, uint32_t colour) {
  if (!wholeCellOnPage(x, y)) return drawClippedCell(x, y, code, colour, false, 0);
  drawLayerRows(x, y, noRows, 0, platform.font[code], colour);
}
} // namespace

void clearPage() {
  clearDrawnCells(workPage());
  platform.cursorRow = 1;
  platform.cursorColumn = 1;
}

void drawOpaqueCell(long long x, long long y, uint8_t code, uint32_t colour, uint32_t background) {
  if (!wholeCellOnPage(x, y)) return drawClippedCell(x, y, code, colour, true, background);
  const uint8_t* rows = platform.font[code];
  const Row ink = fillRow(colour), paper = fillRow(background);
  markCell(x, y);
  uint32_t* line = cellOrigin(x, y);
  for (int r = 0; r < 8; ++r, line += screenWidth) storeRow(line, selectRow(rows[r], ink, paper));
}

void drawCellLayers(long long x, long long y, uint8_t ground, uint32_t groundColour, uint8_t top,
                    uint32_t topColour) {
  if (!wholeCellOnPage(x, y)) {
    if (ground != 0) drawClippedCell(x, y, ground, groundColour, false, 0);
    if (top != 0) drawClippedCell(x, y, top, topColour, false, 0);
    return;
  }
  // Code 0 leaves its layer out; its font rows are treated as empty.
  drawLayerRows(x, y, ground != 0 ? platform.font[ground] : noRows, groundColour,
                top != 0 ? platform.font[top] : noRows, topColour);
}

void drawText(long long x, long long y, std::string_view text, uint32_t colour) {
  if (y <= -8 || y >= screenHeight) return;
  for (size_t i = 0; i < text.size(); ++i) {
    long long cx = x + 8LL * static_cast<long long>(i);
    if (cx >= screenWidth) break;
    drawTransparentCell(cx, y, static_cast<uint8_t>(text[i]), colour);
  }
}

void drawText(long long x, long long y, std::string_view text) {
  drawText(x, y, text, platform.textColour);
}

void fillBox(long long x1, long long y1, long long x2, long long y2, uint32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0LL);
  y1 = std::max(y1, 0LL);
  x2 = std::min(x2, static_cast<long long>(screenWidth - 1));
  y2 = std::min(y2, static_cast<long long>(screenHeight - 1));
  if (x1 > x2 || y1 > y2) return;
  markCells(x1, y1, x2, y2);
  uint32_t* pixels = workPage().pixels.data();
  for (long long y = y1; y <= y2; ++y)
    fillPixels(pixels + y * screenWidth + x1, static_cast<size_t>(x2 - x1 + 1), colour);
}

uint32_t readPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) return 0;
  return workPage().pixels[static_cast<size_t>(y) * screenWidth + x];
}
