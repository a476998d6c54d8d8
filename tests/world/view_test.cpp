// The view grid refresh: which cells are reused, generated or animated, in
// which order, and where drawViewGrid puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "world/code_font.h"
#include "world/view.h"

namespace {

// A generator whose tiles say where and when they were made: the symbol and
// colour follow the cell, blue is the generation it was made in. Cells of
// columns with worldX % 10 == 0 are animated while `animateColumns` is set.
struct Probe {
  int version = 1;
  bool animateColumns = false;
  std::vector<std::string> calls; // "g x y" and "a x y", in call order
};
Probe probe;

Tile animate(Tile generated, int32_t x, int32_t y) {
  probe.calls.push_back("a " + std::to_string(x) + " " + std::to_string(y));
  generated.top.g = 200; // marks an animated cell
  return generated;
}

Tile probeTile(int32_t x, int32_t y) {
  probe.calls.push_back("g " + std::to_string(x) + " " + std::to_string(y));
  Glyph top(static_cast<uint8_t>(1 + (x * 7 + y * 13 + 10000) % 250), uint8_t(x), uint8_t(y),
            uint8_t(probe.version), "probe");
  bool animated = probe.animateColumns && x % 10 == 0;
  return Tile(top, Glyph(), 0, animated ? animate : nullptr);
}

bool sameTile(const Tile& a, const Tile& b) {
  return a.top.symbol == b.top.symbol && a.top.r == b.top.r && a.top.g == b.top.g &&
         a.top.b == b.top.b && a.top.name == b.top.name && a.ground.symbol == b.ground.symbol &&
         a.animator == b.animator && a.flags == b.flags;
}

// A refreshed grid around (x, y), and the probe reset for what follows.
std::unique_ptr<ViewGrid> freshGrid(int32_t x, int32_t y, bool animated = false) {
  probe = Probe();
  probe.animateColumns = animated;
  auto grid = std::make_unique<ViewGrid>(x, y, probeTile);
  refreshViewGrid(*grid, x, y, 36, 36);
  probe.calls.clear();
  probe.version = 2;
  return grid;
}

} // namespace

TEST(ViewRefresh, FirstRefreshGeneratesEveryCellRowByRow) {
  probe = Probe();
  auto grid = std::make_unique<ViewGrid>(100, 200, probeTile);
  refreshViewGrid(*grid, 100, 200, 36, 36);
  ASSERT_EQ(probe.calls.size(), 5329u);
  EXPECT_EQ(probe.calls[0], "g 64 164");
  EXPECT_EQ(probe.calls[1], "g 65 164"); // along the row first
  EXPECT_EQ(probe.calls[73], "g 64 165");
  EXPECT_EQ(probe.calls[5328], "g 136 236");
  EXPECT_EQ(grid->stale, 0);
  EXPECT_EQ(grid->generator, &probeTile);
  EXPECT_EQ(grid->tileAt(-36, -36).top.r, uint8_t(64));
  EXPECT_EQ(grid->tileAt(36, 0).top.g, uint8_t(200));
}

TEST(ViewRefresh, SteadyFrameCallsOnlyAnimatedCells) {
  auto grid = freshGrid(5, 5, true);
  auto before = std::make_unique<ViewGrid>(*grid);
  refreshViewGrid(*grid, 5, 5, 36, 36);
  // Columns x = -30, -20 .. 40 are animated: 8 columns of 73 cells, each a
  // generator call followed by the old tile's animator.
  ASSERT_EQ(probe.calls.size(), 2u * 8 * 73);
  EXPECT_EQ(probe.calls[0], "g -30 -31");
  EXPECT_EQ(probe.calls[1], "a -30 -31");
  EXPECT_EQ(probe.calls[2], "g -20 -31");
  for (int dx = -36; dx <= 36; ++dx) {
    for (int dy = -36; dy <= 36; ++dy) {
      const Tile& cell = grid->tileAt(dx, dy);
      if ((5 + dx) % 10 == 0) {
        EXPECT_EQ(cell.top.b, 2) << dx << "," << dy; // regenerated this frame
        EXPECT_EQ(cell.animator, &animate);
      } else {
        ASSERT_TRUE(sameTile(cell, before->tileAt(dx, dy))) << dx << "," << dy;
      }
    }
  }
}

// Each reused cell must be the old cell of the same world position, never a
// neighbour clobbered by the in-place move; every other cell is new.
TEST(ViewRefresh, ShiftsReuseExactlyTheCellsStillInView) {
  struct Row {
    int sx, sy;
  } rows[] = {{1, 0},  {-1, 0}, {0, 1},  {0, -1},  {3, -2},  {-5, 7},
              {72, 0}, {0, -72}, {73, 0}, {0, -73}, {-40, 80}, {1000, -1000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.sx) + "," + std::to_string(row.sy));
    auto grid = freshGrid(50, -20);
    auto before = std::make_unique<ViewGrid>(*grid);
    refreshViewGrid(*grid, 50 + row.sx, -20 + row.sy, 36, 36);
    size_t generated = 0;
    for (int dx = -36; dx <= 36; ++dx) {
      for (int dy = -36; dy <= 36; ++dy) {
        int ox = dx + row.sx, oy = dy + row.sy;
        const Tile& cell = grid->tileAt(dx, dy);
        if (std::abs(ox) <= 36 && std::abs(oy) <= 36) {
          ASSERT_TRUE(sameTile(cell, before->tileAt(ox, oy))) << dx << "," << dy;
        } else {
          ASSERT_EQ(cell.top.b, 2) << dx << "," << dy;
          ASSERT_EQ(cell.top.r, uint8_t(50 + row.sx + dx));
          ++generated;
        }
      }
    }
    EXPECT_EQ(probe.calls.size(), generated);
    EXPECT_EQ(grid->originX, 50 + row.sx);
    EXPECT_EQ(grid->originY, -20 + row.sy);
  }
}

// The refresh moves cells inside the grid it is given; the result and the
// order of the calls must be those of building a new grid from the old one.
TEST(ViewRefresh, InPlaceMatchesBuildingANewGridFromTheOld) {
  auto plainRefresh = [](const ViewGrid& old, int32_t x, int32_t y, int r) {
    auto next = std::make_unique<ViewGrid>(x, y, old.generator);
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        int ox = dx + x - old.originX, oy = dy + y - old.originY;
        Tile& cell = next->tileAt(dx, dy);
        if (std::abs(ox) <= r && std::abs(oy) <= r) {
          cell = old.tileAt(ox, oy);
          if (cell.animator) cell = cell.animator(old.generator(x + dx, y + dy), x + dx, y + dy);
        } else {
          cell = old.generator(x + dx, y + dy);
        }
      }
    return next;
  };
  srand(5);
  for (int r : {36, 20, 1}) {
    auto grid = freshGrid(0, 0, true);
    refreshViewGrid(*grid, 0, 0, r, r);
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(testing::Message() << "radius " << r << " step " << step);
      int reach = step % 3 == 0 ? 2 * r + 3 : 3;
      int32_t x = grid->originX + rand() % (2 * reach + 1) - reach;
      int32_t y = grid->originY + rand() % (2 * reach + 1) - reach;
      probe.version = 3 + step;
      probe.calls.clear();
      auto want = plainRefresh(*grid, x, y, r);
      std::vector<std::string> wantCalls = probe.calls;
      probe.calls.clear();
      refreshViewGrid(*grid, x, y, r, r);
      ASSERT_EQ(probe.calls, wantCalls);
      for (int i = 0; i < viewCells; ++i) ASSERT_TRUE(sameTile(grid->tiles[i], want->tiles[i])) << i;
    }
  }
}

TEST(ViewRefresh, StaleGridIsRegeneratedAtItsOwnOrigin) {
  auto grid = freshGrid(7, 8);
  grid->markStale();
  refreshViewGrid(*grid, 7, 8, 36, 36);
  EXPECT_EQ(probe.calls.size(), 5329u);
  EXPECT_EQ(grid->stale, 0);
  EXPECT_EQ(grid->tileAt(0, 0).top.b, 2);
  EXPECT_EQ(grid->tileAt(36, -36).top.b, 2);
}

// The held tile's animator runs even when the fresh tile carries none; from
// then on the cell is plainly reused.
TEST(ViewRefresh, CellLosingItsAnimatorIsAnimatedOnceMore) {
  auto grid = freshGrid(0, 0, true);
  probe.animateColumns = false;
  refreshViewGrid(*grid, 0, 0, 36, 36);
  ASSERT_EQ(probe.calls.size(), 2u * 7 * 73); // columns -30 .. 30
  EXPECT_EQ(grid->tileAt(10, 3).top.g, 200);
  EXPECT_EQ(grid->tileAt(10, 3).animator, nullptr);
  probe.calls.clear();
  refreshViewGrid(*grid, 0, 0, 36, 36);
  EXPECT_TRUE(probe.calls.empty());
}

// A cell that comes into view shows the generator's tile, not yet animated.
TEST(ViewRefresh, AnimatedCellsFollowTheShift) {
  auto grid = freshGrid(5, 0, true); // animated columns at dx = -35, -25 .. 35
  refreshViewGrid(*grid, 6, 0, 36, 36);
  // Reused animated cells: dx = -36, -26 .. 34 (8 columns); the new column
  // dx = 36 (x = 42) is not animated.
  ASSERT_EQ(probe.calls.size(), 8u * 73 * 2 + 73);
  EXPECT_EQ(probe.calls[0], "g -30 -36");
  EXPECT_EQ(probe.calls[1], "a -30 -36");
  EXPECT_EQ(probe.calls[16], "g 42 -36"); // the new column ends the row
  EXPECT_EQ(probe.calls[17], "g -30 -35");

  grid = freshGrid(3, 0, true);
  refreshViewGrid(*grid, 4, 0, 36, 36); // brings x = 40 into view
  EXPECT_EQ(grid->tileAt(36, 0).animator, &animate);
  EXPECT_EQ(grid->tileAt(36, 0).top.g, uint8_t(0)); // shown raw this frame
  refreshViewGrid(*grid, 4, 0, 36, 36);
  EXPECT_EQ(grid->tileAt(36, 0).top.g, uint8_t(200));
}

TEST(ViewRefresh, SmallRadiiFillOnlyTheirSquare) {
  auto grid = freshGrid(0, 0);
  refreshViewGrid(*grid, 1, 0, 2, 1);
  EXPECT_EQ(probe.calls.size(), 3u); // the new column dx = 2, dy -1..1
  for (int dx = -36; dx <= 36; ++dx) {
    for (int dy = -36; dy <= 36; ++dy) {
      bool inSquare = std::abs(dx) <= 2 && std::abs(dy) <= 1;
      ASSERT_EQ(grid->tileAt(dx, dy).top.symbol != 0, inSquare) << dx << "," << dy;
    }
  }
  EXPECT_EQ(grid->tileAt(-2, 0).top.r, uint8_t(-1)); // the old cell of x = -1
  EXPECT_EQ(grid->tileAt(-2, 0).top.b, 1);           // reused, not regenerated
}

// A grid without a level (previousGrid at start-up) refreshes to empty cells.
TEST(ViewRefresh, GridWithoutGeneratorStaysEmpty) {
  auto grid = std::make_unique<ViewGrid>(3, 3);
  grid->tileAt(0, 0) = probeTile(0, 0);
  refreshViewGrid(*grid, 3, 3, 36, 36);
  EXPECT_EQ(grid->tileAt(0, 0).top.symbol, 0);
  EXPECT_EQ(grid->stale, 0);
}

TEST(ViewDraw, CellsLandOnTheirPixels) {
  useCodeFont();
  auto grid = std::make_unique<ViewGrid>(0, 0);
  struct Row {
    int dx, dy, x, y;
    uint8_t symbol;
  } rows[] = {{-36, -36, 224, 56, 'A'}, {36, 36, 800, 632, 'B'}, {0, 0, 512, 344, 'C'},
              {-36, 36, 224, 632, 'D'}, {5, -2, 552, 328, 'E'}};
  for (const Row& row : rows)
    grid->tileAt(row.dx, row.dy) = Tile(Glyph(row.symbol, 255, 0, 0, ""), Glyph(), 0, nullptr);
  grid->tileAt(1, 0) = Tile(Glyph(), Glyph('g', 0, 0, 255, ""), 0, nullptr); // ground only
  drawViewGrid(*grid, 224, 56, 36, 36);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.symbol);
    EXPECT_EQ(codeAt(row.x, row.y), row.symbol);
    EXPECT_EQ(colourAt(row.x, row.y), 0xFFFF0000u);
  }
  EXPECT_EQ(codeAt(520, 344), 'g');
  EXPECT_EQ(colourAt(520, 344), 0xFF0000FFu);
  int expected = 8 + __builtin_popcount('g');
  for (const Row& row : rows) expected += 8 + __builtin_popcount(row.symbol);
  EXPECT_EQ(litPixels(), expected); // nothing else drawn
}

TEST(ViewDraw, TopIsDrawnOverGroundAndSmallRadiiStartAtTheCorner) {
  useCodeFont();
  auto grid = std::make_unique<ViewGrid>(0, 0);
  grid->tileAt(-2, -1) = Tile(Glyph('T', 0, 255, 0, ""), Glyph('G', 0, 0, 255, ""), 0, nullptr);
  grid->tileAt(-3, 0) = Tile(Glyph('X', 0, 255, 0, ""), Glyph(), 0, nullptr); // outside
  drawViewGrid(*grid, 100, 40, 2, 1);
  EXPECT_EQ(colourAt(100, 40), 0xFF00FF00u); // the top's line covers the ground's
  EXPECT_EQ(readPixel(100 + 6, 40), 0xFF0000FFu); // a bit of 'G' that 'T' lacks
  EXPECT_EQ(readPixel(100 + 3, 40), 0xFF00FF00u); // and one of 'T'
  EXPECT_EQ(litPixels(), 8 + __builtin_popcount('T' | 'G'));
}
