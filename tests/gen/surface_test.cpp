// Landing areas: the neighbour choice, the edge wrap, the stored tiles, water
// and the writes of the build operations.
#include <cstdint>

#include "planet_fixture.h"

namespace {
class SurfaceTest : public PlanetFixture {
 protected:
  // A gaia planet and the first of its cells that shows water.
  void enterWetPlanet() {
    for (double seed = 1677722102; seed < 1677722102 + 40; ++seed) {
      enter(3, 512, seed);
      for (int32_t y = 0; y < 256; y += 3)
        for (int32_t x = 0; x < 512; x += 3)
          if (planetMapTile(x, y).top.name == "water") {
            wetX = x, wetY = y;
            return;
          }
    }
    FAIL() << "no gaia planet with water";
  }
  int32_t wetX = -1, wetY = -1;
};
} // namespace

TEST_F(SurfaceTest, LandingCellDominatesTheCentreAndFadesAtTheCorners) {
  enter(3, 512, 5);
  // Choices are numbered like a keypad with 5 as the landing cell, 8 north and 2 south. Each pass
  // covers one corner: pass 0 at 0, 0 may pick north, west or north-west, but never 5.
  struct Row { int pass; int32_t x, y; int a, b, c, d; }; // allowed choices; 0 pads
  const Row rows[] = {
      {0, 64, 64, 5, 5, 5, 5}, {1, 64, 64, 5, 5, 5, 5}, {2, 64, 64, 5, 5, 5, 5},
      {3, 64, 64, 5, 5, 5, 5}, {0, 0, 0, 8, 4, 7, 0},   {1, 127, 0, 8, 6, 9, 0},
      {2, 0, 127, 2, 4, 1, 0}, {3, 127, 127, 2, 6, 3, 0},
  };
  reseedRandom(11);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "pass " << r.pass << " at " << r.x << "," << r.y);
    // The choice is random, so it is repeated to give a forbidden neighbour a chance to appear.
    for (int i = 0; i < 300; ++i) {
      int k = surfaceNeighbourChoice(r.pass, r.x, r.y);
      ASSERT_TRUE(k == r.a || k == r.b || k == r.c || k == r.d) << k;
    }
  }
  reseedRandom(11);
  surfaceNeighbourChoice(0, 10, 10);
  double afterFour = uniformRandom();
  reseedRandom(11);
  for (int i = 0; i < 4; ++i) uniformRandom();
  EXPECT_EQ(afterFour, uniformRandom()); // one draw per candidate
}

TEST_F(SurfaceTest, NeighboursWrapAtThePlanetEdges) {
  enter(2, 1024, 321);
  struct Row { int32_t px, py, west, east, north, south; };
  const Row rows[] = {{0, 10, 1023, 1, 9, 11}, {1023, 0, 1022, 0, 511, 1}, {5, 511, 4, 6, 510, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.px << "," << r.py);
    // The area's seed is its cell number on the planet, counted row by row: cell 0, 10 has 10240.
    double seed = 1024.0 * r.py + r.px;
    buildSurfaceMap(area, r.px, r.py, seed);
    // The neighbours are sampled again from the area's seed in the order 1 to 9; another order
    // would assign the jitter draws to the wrong cells.
    reseedRandom(seed);
    const int32_t xs[10] = {0, r.west, r.px, r.east, r.west, r.px, r.east, r.west, r.px, r.east};
    const int32_t ys[10] = {0, r.south, r.south, r.south, r.py, r.py, r.py, r.north, r.north, r.north};
    for (int k = 1; k <= 9; ++k) EXPECT_TRUE(sameTile(area.neighbourTiles[size_t(k)], planetMapTile(xs[k], ys[k]))) << k;
  }
}

TEST_F(SurfaceTest, BaseTileIsUnjitteredDryLand) {
  for (int8_t kind : {int8_t(2), int8_t(3)}) {
    SCOPED_TRACE(int(kind));
    enter(kind, 2048, 808);
    for (int32_t y = -1; y <= 1024; y += 31) {
      Tile base = surfaceBaseTile(-7, y);
      // Only snow, ground and desert may serve as the base.
      bool dry = sameGlyph(base.top, terrainClasses[2]) || sameGlyph(base.top, terrainClasses[5]) ||
                 sameGlyph(base.top, terrainClasses[8]);
      EXPECT_TRUE(dry) << y;
      // The sequence is not restarted between the two calls, so equality also shows that no draw
      // affects the result. The coordinates differ by one planet width and height.
      EXPECT_TRUE(sameTile(base, surfaceBaseTile(2048 - 7, y + 1024)));
    }
  }
}

TEST_F(SurfaceTest, StoredTilesAndTheEmptyBorder) {
  enter(3, 512, 12);
  buildSurfaceMap(area, 100, 50, 512.0 * 50 + 100);
  EXPECT_EQ(area.x, 100);
  EXPECT_EQ(area.y, 50);
  EXPECT_EQ(area.seed, 512.0 * 50 + 100);
  EXPECT_TRUE(sameTile(surfaceTile(3, 4), area.at(3, 4)));
  EXPECT_NE(surfaceTile(127, 127).top.symbol, 0);
  struct Cell { int32_t x, y; };
  // Index 128 is inside the store but stays empty; -1 and 129 lie outside it. The extreme values
  // check that the range test itself does not overflow.
  for (Cell c : {Cell{128, 5}, Cell{5, 128}, Cell{128, 128}, Cell{129, 5}, Cell{-1, 5}, Cell{5, -1},
                 Cell{5, 129}, Cell{INT32_MIN, INT32_MAX}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_TRUE(sameTile(surfaceTile(c.x, c.y), Tile()));
  }
}

TEST_F(SurfaceTest, WaterIsSolidAndKeepsItsShimmer) {
  enterWetPlanet();
  buildSurfaceMap(area, wetX, wetY, 512.0 * wetY + wetX);
  int water = 0;
  for (int32_t x = 0; x < 128; ++x)
    for (int32_t y = 0; y < 128; ++y) {
      const Tile& t = area.at(x, y);
      bool wet = t.top.name == "water";
      water += wet;
      EXPECT_EQ(t.flags, wet ? tileSolid : 0) << x << "," << y;
      if (wet) {
        EXPECT_EQ(t.animator, waterShimmer);
      }
    }
  // Without at least one water tile the wet checks above would never have run.
  EXPECT_GT(water, 0);
}

TEST_F(SurfaceTest, WritesAreRefusedOnSolidCellsAndOutsideTheArea) {
  enter(2, 512, 3);
  buildSurfaceMap(area, 1, 1, 513);
  Tile wall(Glyph('#', 128, 128, 128, "wall"), Glyph(), tileSolid, nullptr);
  Tile lawn(Glyph('.', 0, 255, 0, "lawn"), Glyph(), 0, nullptr);
  EXPECT_TRUE(writeSurfaceTile(area, 10, 20, wall));
  EXPECT_TRUE(sameTile(area.at(10, 20), wall));
  EXPECT_TRUE(writeSurfaceTile(area, 128, 128, lawn)); // the empty border is part of the store
  EXPECT_TRUE(sameTile(area.at(128, 128), lawn));
  // A snapshot of the whole store, so a refused write that still changed some other tile is
  // noticed.
  SurfaceMap before = area;
  struct Cell { int32_t x, y; };
  // The first cell holds the wall written above and is refused as solid; the others are outside,
  // where 129 is the first index past the border.
  for (Cell c : {Cell{10, 20}, Cell{-1, 0}, Cell{0, -1}, Cell{129, 0}, Cell{0, 129}, Cell{INT32_MAX, 0}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_FALSE(writeSurfaceTile(area, c.x, c.y, lawn));
  }
  for (size_t i = 0; i < area.tiles.size(); ++i) ASSERT_TRUE(sameTile(before.tiles[i], area.tiles[i])) << i;
}

TEST_F(SurfaceTest, SameAreaTwiceIsIdenticalAndTheSeedMatters) {
  enterWetPlanet();
  double seed = 512.0 * wetY + wetX;
  buildSurfaceMap(area, wetX, wetY, seed);
  SurfaceMap first = area;
  // Disturbs the sequence, a permutation table and a corner tile; the rebuild has to undo all of
  // it from the seed alone.
  for (int i = 0; i < 33; ++i) uniformRandom();
  buildPermutationTable(7, 8);
  writeSurfaceTile(area, 0, 0, Tile(Glyph('#', 1, 1, 1, "wall"), Glyph(), 1, nullptr));
  buildSurfaceMap(area, wetX, wetY, seed);
  for (size_t i = 0; i < area.tiles.size(); ++i) ASSERT_TRUE(sameTile(first.tiles[i], area.tiles[i])) << i;
  buildSurfaceMap(area, wetX, wetY, seed + 1);
  size_t differing = 0;
  for (size_t i = 0; i < area.tiles.size(); ++i) differing += !sameTile(first.tiles[i], area.tiles[i]);
  // The empty border is equal in both areas yet counts toward the total, so more than half of all
  // tiles must differ in spite of it.
  EXPECT_GT(differing, area.tiles.size() / 2);
}
