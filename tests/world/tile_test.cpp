// Glyph, Tile and ViewGrid as values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "world/tile.h"

namespace {

// Puts x in the flags and leaves y unused. As a generator it would give visible stars, so a grid
// that ran it while being built could not pass for empty.
Tile makeTile(int32_t x, int32_t) { return Tile(Glyph(42, 1, 2, 3, "star"), Glyph(), x, nullptr); }
Tile flip(Tile t, int32_t, int32_t) { return t; }

} // namespace

TEST(CellIndex, ColumnsLieTogether) {
  struct Row {
    int dx, dy, index;
  };
  // The index is (dx + 36) * 73 + (dy + 36), so a step in dy moves by 1 and a step in dx by a
  // whole column of 73. The centre gives 36 * 73 + 36 = 2664, the last cell 72 * 73 + 72 = 5328.
  const Row rows[] = {{-36, -36, 0}, {-36, 36, 72}, {-35, -36, 73}, {0, 0, 2664}, {36, 36, 5328}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.dx) + "," + std::to_string(row.dy));
    EXPECT_EQ(cellIndex(row.dx, row.dy), row.index);
  }
}

TEST(ViewGrid, IsBornStaleAndCopiesEveryField) {
  auto fresh = std::make_unique<ViewGrid>(5, -7, makeTile);
  EXPECT_EQ(fresh->stale, 255);
  // The constructor only stores the generator: the cells stay empty instead of holding makeTile's
  // stars.
  for (const Tile& t : fresh->tiles) {
    EXPECT_EQ(t.top.symbol, 0);
    EXPECT_EQ(t.ground.symbol, 0);
    EXPECT_TRUE(t.top.name.empty());
    EXPECT_EQ(t.animator, nullptr);
  }
  // A value other than the 255 of a new grid, so that the copy has to carry it over.
  fresh->stale = 0;
  fresh->tileAt(3, -2) = Tile(Glyph(15, 9, 8, 7, "sun"), Glyph(219, 1, 1, 1, ""), 1, flip);
  auto copy = std::make_unique<ViewGrid>(*fresh);
  EXPECT_EQ(copy->originX, 5);
  EXPECT_EQ(copy->originY, -7);
  EXPECT_EQ(copy->stale, 0);
  EXPECT_EQ(copy->generator, &makeTile);
  const Tile& t = copy->tileAt(3, -2);
  EXPECT_EQ(t.animator, &flip) << "a copy of an animated cell is animated too";
  EXPECT_EQ(t.top.name, "sun");
  EXPECT_EQ(t.flags, 1);
  // The copy is independent of its source.
  fresh->tileAt(3, -2) = Tile();
  EXPECT_EQ(copy->tileAt(3, -2).top.symbol, 15);
  copy->markStale();
  EXPECT_EQ(copy->stale, 255);
}

TEST(Name, InternedCopiesCompareByText) {
  // b is joined at run time, so its characters start out at another address than the literal's;
  // equality has to come from the text.
  Name a("water"), b(std::string("wat") + "er"), c("rock");
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a, "water");
  EXPECT_TRUE(Name("").empty());
  EXPECT_TRUE(Name().empty());
  Glyph g(1, 2, 3, 4, "tundra-like vegetation");
  EXPECT_EQ(g.flag, 0);
  Glyph copy = g;
  g.name = "rock";
  EXPECT_EQ(copy.name.str(), "tundra-like vegetation");
}

// The pool once had no lock: threads interning at once could corrupt it or
// store one text twice.
// Labels: threads
TEST(Name, ThreadsInterningAtOnceShareOneText) {
  constexpr int threads = 4, names = 2000;
  std::vector<std::vector<Name>> made(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&made, t] {
      // Each thread appends only to its own inner vector, and the outer one has its full size
      // beforehand, so the name pool is all that the threads share.
      for (int i = 0; i < names; ++i) made[size_t(t)].emplace_back("pooled " + std::to_string(i));
    });
  for (std::thread& worker : workers) worker.join();
  for (int i = 0; i < names; ++i) {
    const Name one = made[0][size_t(i)];
    ASSERT_EQ(one.str(), "pooled " + std::to_string(i));
    // Thread 0's names are the reference that the other threads' names must equal.
    for (int t = 1; t < threads; ++t) ASSERT_EQ(made[size_t(t)][size_t(i)], one);
  }
}

TEST(DrawTile, DrawsOnlyLayersWithASymbol) {
  usePlatform(headlessBackend());
  for (auto& glyph : platform.font)
    for (uint8_t& row : glyph) row = 0x80; // one pixel per character
  struct Row {
    Tile tile;
    uint32_t pixel; // colour at the cell's top-left pixel
  };
  // Second row: a top without a symbol is skipped despite its red, and the blue ground shows.
  // Third row: both layers have symbols and the top wins the shared pixel. Fourth row: a ground
  // without a symbol adds nothing.
  const Row rows[] = {
      {Tile(), 0xFF000000u},
      {Tile(Glyph(0, 255, 0, 0, "x"), Glyph(219, 0, 0, 255, ""), 0, nullptr), 0xFF0000FFu},
      {Tile(Glyph(46, 255, 0, 0, ""), Glyph(219, 0, 0, 255, ""), 0, nullptr), 0xFFFF0000u},
      {Tile(Glyph(46, 255, 0, 0, ""), Glyph(0, 0, 0, 255, ""), 0, nullptr), 0xFFFF0000u},
  };
  for (const Row& row : rows) {
    // Without this, a pixel from the row before could pass for this row's.
    clearPage();
    drawTile(row.tile, 40, 48);
    EXPECT_EQ(readPixel(40, 48), row.pixel);
  }
  EXPECT_EQ(glyphColour(Glyph(9, 0, 0, 0, "")), 0xFF000000u);
  EXPECT_EQ(glyphColour(Glyph(9, 255, 0, 0, "")), 0xFFFF0000u);
}
