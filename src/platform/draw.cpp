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

void blankCells(Page& page, const uint64_t (&mask)[textRows][2]) {
  uint32_t* pixels = page.pixels.data();
  forEachCellRun(mask, [pixels](int x, int y, int width) {
    uint32_t* line = pixels + static_cast<size_t>(y) * screenWidth + x;
    for (int k = 0; k < 8; ++k, line += screenWidth) fillPixels(line, size_t(width), 0xFF000000u);
  });
}

// The cells of a box already clipped to the page, about to be written by a
// draw that no key describes: stale ones are blanked first, since the draw
// may leave some of their pixels.
void touchCells(long long x1, long long y1, long long x2, long long y2) {
  Page& page = workPage();
  const int c1 = static_cast<int>(x1 >> 3), c2 = static_cast<int>(x2 >> 3);
  uint64_t blank[textRows][2] = {};
  bool anyStale = false;
  for (long long r = y1 >> 3; r <= y2 >> 3; ++r)
    for (int w = 0; w < 2; ++w) {
      const int low = std::max(c1, 64 * w) - 64 * w, high = std::min(c2, 64 * w + 63) - 64 * w;
      if (low > high) continue;
      const uint64_t upTo = high == 63 ? ~0ull : (1ull << (high + 1)) - 1;
      const uint64_t mask = upTo & ~((1ull << low) - 1);
      blank[r][w] = page.stale[r][w] & mask;
      anyStale |= blank[r][w] != 0;
      page.stale[r][w] &= ~mask;
      page.drawn[r][w] |= mask;
      page.changed[r][w] |= mask;
      for (int c = low; c <= high; ++c) page.keys[size_t(r) * textColumns + 64 * w + c].codes = 0;
    }
  if (anyStale) blankCells(page, blank);
}

enum class CellStart { keep, draw, blankThenDraw };

// A whole grid cell about to be drawn as `key` describes. A stale cell whose
// key matches already holds exactly that content and is kept as it stands.
inline CellStart claimCell(long long x, long long y, CellKey key) {
  Page& page = workPage();
  const size_t row = size_t(y >> 3), word = size_t(x >> 9);
  const uint64_t bit = 1ull << (x >> 3 & 63);
  CellKey& last = page.keys[row * textColumns + size_t(x >> 3)];
  const bool drawn = page.drawn[row][word] & bit, stale = page.stale[row][word] & bit;
  page.drawn[row][word] |= bit;
  page.stale[row][word] &= ~bit;
  if (stale && last == key) return CellStart::keep;
  page.changed[row][word] |= bit;
  last = drawn ? CellKey{} : key; // over this frame's drawing, no one draw gives it
  return stale ? CellStart::blankThenDraw : CellStart::draw;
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
  touchCells(std::max(x, 0LL), std::max(y, 0LL), std::min(x + 7, screenWidth - 1LL),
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

bool emptyRows(const uint8_t* rows) {
  uint64_t all;
  std::memcpy(&all, rows, 8);
  return all == 0;
}

// Rows of a lower and an upper glyph on a whole cell: upper over lower over
// what the page holds (black for a cell to be blanked first).
void drawLayerRows(uint32_t* line, bool blankFirst, const uint8_t* lowerRows, uint32_t lowerColour,
                   const uint8_t* upperRows, uint32_t upperColour) {
  const Row lowerInk = fillRow(lowerColour), upperInk = fillRow(upperColour);
  const Row black = fillRow(0xFF000000u);
  for (int r = 0; r < 8; ++r, line += screenWidth) {
    unsigned g = lowerRows[r], t = upperRows[r];
    if ((g | t) == 0) {
      if (blankFirst) storeRow(line, black);
      continue;
    }
    if (t == 0xFF) {
      storeRow(line, upperInk);
      continue;
    }
    Row row = g == 0xFF ? lowerInk : blankFirst ? black : loadRow(line);
    if (g != 0 && g != 0xFF) row = selectRow(g, lowerInk, row);
    if (t != 0) row = selectRow(t, upperInk, row);
    storeRow(line, row);
  }
}

// A whole cell on the page; a layer of empty rows draws nothing.
void drawLayers(long long x, long long y, const uint8_t* lowerRows, uint32_t lowerColour,
                const uint8_t* upperRows, uint32_t upperColour, CellKey key) {
  if (emptyRows(lowerRows) && emptyRows(upperRows)) return;
  CellStart start = CellStart::draw;
  if (((x | y) & 7) == 0) start = claimCell(x, y, key);
  else touchCells(x, y, x + 7, y + 7);
  if (start == CellStart::keep) return;
  drawLayerRows(cellOrigin(x, y), start == CellStart::blankThenDraw, lowerRows, lowerColour,
                upperRows, upperColour);
}

const uint8_t noRows[8] = {};

CellKey layersKey(uint8_t lower, uint32_t lowerColour, uint8_t upper, uint32_t upperColour) {
  const uint64_t colours = uint64_t(lower ? lowerColour : 0) << 32 | (upper ? upperColour : 0);
  return {colours, 1u << 16 | unsigned(lower) << 8 | upper};
}

void drawTransparentCell(long long x, long long y, uint8_t code, uint32_t colour) {
  if (!wholeCellOnPage(x, y)) return drawClippedCell(x, y, code, colour, false, 0);
  drawLayers(x, y, noRows, 0, platform.font[code], colour, layersKey(0, 0, code, colour));
}
} // namespace

// A clear only marks what it would blank: a cell drawn again the same way
// keeps its pixels, and the rest are blanked when the page is settled.
void clearPage() {
  Page& page = workPage();
  for (int r = 0; r < textRows; ++r)
    for (int w = 0; w < 2; ++w) {
      page.stale[r][w] |= page.drawn[r][w];
      page.drawn[r][w] = 0;
    }
  platform.cursorRow = 1;
  platform.cursorColumn = 1;
}

void settlePage(Page& page) {
  bool any = false;
  for (int r = 0; r < textRows && !any; ++r) any = (page.stale[r][0] | page.stale[r][1]) != 0;
  if (!any) return;
  blankCells(page, page.stale);
  for (int r = 0; r < textRows; ++r)
    for (int w = 0; w < 2; ++w) {
      page.changed[r][w] |= page.stale[r][w];
      page.stale[r][w] = 0;
    }
}

void drawOpaqueCell(long long x, long long y, uint8_t code, uint32_t colour, uint32_t background) {
  if (!wholeCellOnPage(x, y)) return drawClippedCell(x, y, code, colour, true, background);
  if (((x | y) & 7) == 0) {
    const CellKey key{uint64_t(colour) << 32 | background, 2u << 16 | code};
    if (claimCell(x, y, key) == CellStart::keep) return;
  } else {
    touchCells(x, y, x + 7, y + 7);
  }
  const uint8_t* rows = platform.font[code];
  const Row ink = fillRow(colour), paper = fillRow(background);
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
  drawLayers(x, y, ground != 0 ? platform.font[ground] : noRows, groundColour,
             top != 0 ? platform.font[top] : noRows, topColour,
             layersKey(ground, groundColour, top, topColour));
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
  touchCells(x1, y1, x2, y2);
  uint32_t* pixels = workPage().pixels.data();
  for (long long y = y1; y <= y2; ++y)
    fillPixels(pixels + y * screenWidth + x1, static_cast<size_t>(x2 - x1 + 1), colour);
}

uint32_t readPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) return 0;
  if (workPage().stale[y >> 3][x >> 9] >> (x >> 3 & 63) & 1) return 0xFF000000u; // blank once settled
  return workPage().pixels[static_cast<size_t>(y) * screenWidth + x];
}
