// Re-centring the view grid on the craft, reusing the cells that stay in view,
// the resets of a new level, and drawing it.
#include "world/view.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {
// Tiles hold only bytes and pointers (names are interned), so a run of them
// moves as raw memory.
static_assert(std::is_trivially_copyable_v<Tile>);

int clampRadius(int radius) { return std::clamp(radius, 0, viewRadius); }

// World coordinates wrap like the 32-bit cells they are, never overflow.
int32_t wrapAdd(int32_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool inside(int64_t offset, int radius) { return offset >= -radius && offset <= radius; }

// Moves every reused cell to its new offset, in place. Cell (dx, dy) takes
// the old cell (dx + sx, dy + sy); its index lies sx * 73 + sy further on,
// so walking the destinations towards the sources never overwrites a source
// before it is read.
void shiftCells(ViewGrid& grid, int sx, int sy, int rx, int ry) {
  int rowFirst = std::max(-ry, -ry - sy), rowLast = std::min(ry, ry - sy);
  if (rowFirst > rowLast) return;
  size_t run = static_cast<size_t>(rowLast - rowFirst + 1) * sizeof(Tile);
  auto moveColumn = [&](int dx) {
    if (!inside(int64_t(dx) + sx, rx)) return;
    Tile* to = &grid.tileAt(dx, rowFirst);
    const Tile* from = &grid.tileAt(dx + sx, rowFirst + sy);
    std::memmove(static_cast<void*>(to), static_cast<const void*>(from), run);
  };
  if (sx * viewSide + sy > 0) {
    for (int dx = -rx; dx <= rx; ++dx) moveColumn(dx);
  } else {
    for (int dx = rx; dx >= -rx; --dx) moveColumn(dx);
  }
}

// Cells outside the radii hold empty Tiles after a refresh.
void clearOutside(ViewGrid& grid, int rx, int ry) {
  if (rx == viewRadius && ry == viewRadius) return;
  for (int dx = -viewRadius; dx <= viewRadius; ++dx)
    for (int dy = -viewRadius; dy <= viewRadius; ++dy)
      if (!inside(dx, rx) || !inside(dy, ry)) grid.tileAt(dx, dy) = Tile();
}

Tile generate(TileGenerator generator, int32_t wx, int32_t wy) {
  return generator ? generator(wx, wy) : Tile(); // a grid without a level stays empty
}
} // namespace

void refreshViewGrid(ViewGrid& grid, int32_t newX, int32_t newY, int radiusX, int radiusY) {
  const int rx = clampRadius(radiusX), ry = clampRadius(radiusY);
  const int64_t shiftX = int64_t(newX) - grid.originX;
  const int64_t shiftY = int64_t(newY) - grid.originY;
  // Reuse is possible only when some cell of the old square is still in view.
  const bool reuse = grid.stale == 0 && inside(shiftX, 2 * rx) && inside(shiftY, 2 * ry);
  if (reuse && (shiftX != 0 || shiftY != 0))
    shiftCells(grid, static_cast<int>(shiftX), static_cast<int>(shiftY), rx, ry);
  clearOutside(grid, rx, ry);
  // Generator and animator calls run row by row, left to right, as if a new
  // grid were filled from the old one.
  for (int dy = -ry; dy <= ry; ++dy) {
    const int32_t wy = wrapAdd(newY, dy);
    const bool rowReused = reuse && inside(shiftY + dy, ry);
    for (int dx = -rx; dx <= rx; ++dx) {
      Tile& cell = grid.tileAt(dx, dy);
      const int32_t wx = wrapAdd(newX, dx);
      if (rowReused && inside(shiftX + dx, rx)) {
        if (cell.animator) cell = cell.animator(generate(grid.generator, wx, wy), wx, wy);
      } else {
        cell = generate(grid.generator, wx, wy);
      }
    }
  }
  grid.originX = newX;
  grid.originY = newY;
  grid.stale = 0;
}

void drawViewGrid(const ViewGrid& grid, long long left, long long top, int radiusX, int radiusY) {
  const int rx = clampRadius(radiusX), ry = clampRadius(radiusY);
  for (int dy = -ry; dy <= ry; ++dy)
    for (int dx = -rx; dx <= rx; ++dx)
      drawTile(grid.tileAt(dx, dy), left + 8LL * (rx + dx), top + 8LL * (ry + dy));
}

void resetViewGrid(ViewGrid& grid, int32_t x, int32_t y, TileGenerator generator) {
  static const Tile empty;
  grid.originX = x;
  grid.originY = y;
  grid.stale = 255;
  std::fill(std::begin(grid.tiles), std::end(grid.tiles), empty);
  grid.generator = generator;
}

void switchViewGrid(ViewGrid& grid, int32_t x, int32_t y, TileGenerator generator,
                    TransitionMask mask) {
  levelBlend.previousGrid = grid;
  resetViewGrid(grid, x, y, generator);
  levelBlend.transitionMask = mask;
}
