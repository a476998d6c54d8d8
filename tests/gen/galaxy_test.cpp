// The galaxy's density map and the galaxy-map and inter-stellar generators.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "universe_fixture.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/sources.h"

namespace {
class GalaxyTest : public UniverseFixture {
 protected:
  void SetUp() override {
    UniverseFixture::SetUp();
    seedGalaxyTables();
  }
};

// The key covers the symbol and colour but not the name, so the name needs its own comparison.
bool sameGlyph(const Glyph& a, const Glyph& b) { return glyphKey(a) == glyphKey(b) && a.name == b.name; }

bool sameTile(const Tile& a, const Tile& b) {
  return sameGlyph(a.top, b.top) && sameGlyph(a.ground, b.ground) && a.flags == b.flags &&
         a.animator == b.animator;
}

int densitySum(const Galaxy& g) {
  int sum = 0;
  for (auto& column : g.density)
    for (uint8_t d : column) sum += d;
  return sum;
}
} // namespace

TEST(WrapCoordinate, ReducesAnyInt32IntoTheExtent) {
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  struct Row {
    int32_t v, extent, expected;
  };
  // The % operator keeps the sign of its left side, so negative values need a correction: -9 % 8
  // is -1, which must become 7. The lowest int32 is an exact multiple of 8388608 and gives 0,
  // while the highest gives 8388607.
  const Row rows[] = {
      {5, 8, 5},   {8, 8, 0},      {-1, 8, 7},      {-8, 8, 0},     {-9, 8, 7},
      {7, 1, 0},   {hi, 3, 1},     {lo, 3, 1},      {lo, 8388608, 0}, {hi, 8388608, 8388607},
      {-1, 8388608, 8388607},      {1023, 1024, 1023}, {-1025, 1024, 1023},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.v << " in " << row.extent);
    EXPECT_EQ(wrapCoordinate(row.v, row.extent), row.expected);
  }
}

TEST_F(GalaxyTest, DensityMapHoldsEveryPointOnce) {
  buildGalaxy(galaxy, 42);
  EXPECT_EQ(galaxy.seed, 42);
  EXPECT_EQ(galaxy.size, 80);
  int saturated = 0;
  for (int i = 0; i <= 80; ++i) {
    // The array has 81 columns and rows for a size of 80; the last of each must stay empty.
    EXPECT_EQ(galaxy.density[80][i], 0) << i;
    EXPECT_EQ(galaxy.density[i][80], 0) << i;
    for (int j = 0; j <= 80; ++j) saturated += galaxy.density[i][j] == 255;
  }
  int sum = densitySum(galaxy);
  // A cell stops at 255, so points falling on a full one are lost and the sum can only drop. With
  // no full cell, all 15000 points must be found again.
  if (saturated == 0) {
    EXPECT_EQ(sum, 15000);
  } else {
    EXPECT_LT(sum, 15000);
  }
  // The core sits at the centre; the corners stay empty.
  EXPECT_GT(galaxy.density[40][40], 0);
  EXPECT_EQ(galaxy.density[0][0], 0);
  EXPECT_EQ(galaxy.density[79][79], 0);

  Galaxy again;
  // Moving the shared sequence elsewhere first shows that an explicit seed restarts it, so the map
  // depends on the seed alone.
  reseedRandom(7);
  buildGalaxy(again, 42);
  EXPECT_EQ(std::memcmp(again.density, galaxy.density, sizeof galaxy.density), 0);
}

TEST_F(GalaxyTest, MinusOneContinuesTheSequenceAndKeepsSeedZero) {
  // Seed -1 does not restart the sequence but draws on from where it stands. Placing it at 42
  // first must therefore give the same map as seed 42, though the galaxy records 0 as its seed.
  reseedRandom(42);
  buildGalaxy(galaxy, -1);
  EXPECT_EQ(galaxy.seed, 0);
  Galaxy seeded;
  buildGalaxy(seeded, 42);
  EXPECT_EQ(std::memcmp(seeded.density, galaxy.density, sizeof galaxy.density), 0);
  EXPECT_EQ(densitySum(seeded), densitySum(galaxy));
}

TEST_F(GalaxyTest, MapCellsShowTheirDensity) {
  struct Row {
    int density;
    uint8_t symbol, level;
    const char* name;
  };
  // The level is 100 plus 20 for each point, capped at 255: density 7 gives 240, and 8 would give
  // 260, so it shows 255. The symbol changes from 249 to 42 at density 3, and an empty cell has
  // none.
  const Row rows[] = {
      {0, 0, 0, "stars"},        {1, 249, 120, "lots of stars"}, {2, 249, 140, "lots of stars"},
      {3, 42, 160, "lots of stars"}, {7, 42, 240, "lots of stars"}, {8, 42, 255, "lots of stars"},
      {255, 42, 255, "lots of stars"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.density);
    galaxy.density[10][20] = uint8_t(row.density);
    Tile tile = galaxyMapTile(10, 20);
    EXPECT_EQ(glyphKey(tile.top), glyphKey(Glyph(row.symbol, row.level, row.level, row.level, "")));
    EXPECT_EQ(tile.top.name, row.name);
    EXPECT_EQ(tile.ground.symbol, 219);
    EXPECT_EQ(tile.ground.r, tile.ground.g);
    EXPECT_EQ(tile.ground.g, tile.ground.b);
    EXPECT_LE(tile.ground.r, 74);
    EXPECT_EQ(tile.flags, 0);
    EXPECT_EQ(tile.animator, nullptr);
  }
}

TEST_F(GalaxyTest, CellsOffTheMapShowNoStars) {
  // Every cell is filled, so a read that wrapped or strayed back into the array would show up as
  // "lots of stars".
  for (auto& column : galaxy.density)
    for (uint8_t& d : column) d = 9;
  for (auto [x, y] : {std::pair{-1, 5}, {81, 0}, {5, 81}, {-40, -40}, {1 << 30, 3}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    Tile tile = galaxyMapTile(x, y);
    EXPECT_EQ(tile.top.symbol, 0);
    EXPECT_EQ(tile.top.name, "stars");
    EXPECT_EQ(tile.ground.symbol, 219);
  }
  EXPECT_EQ(galaxyMapTile(80, 80).top.name, "lots of stars"); // 80 is still on the map
}

TEST_F(GalaxyTest, InterstellarSpaceWraps) {
  // This is the extent of interstellar space, 2 to the power 23. Shifting either coordinate by a
  // multiple of it must give the same cell.
  const int32_t s = 8388608;
  const std::pair<int32_t, int32_t> cells[] = {{4194312, 4194292}, {0, 0}, {17, s - 1}, {s - 3, 12}};
  for (auto [x, y] : cells) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    Tile tile = interstellarTile(x, y);
    EXPECT_TRUE(sameTile(interstellarTile(x + s, y - s), tile));
    EXPECT_TRUE(sameTile(interstellarTile(x - s, y - 2 * s), tile));
    EXPECT_TRUE(sameGlyph(starSystemMarker(x - s, y + s), tile.top));
  }
  EXPECT_TRUE(sameTile(interstellarTile(-1, -5), interstellarTile(s - 1, s - 5)));
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // The int32 range is 512 whole extents, so its lowest value wraps to 0 and its highest to s - 1.
  EXPECT_TRUE(sameTile(interstellarTile(lo, hi), interstellarTile(0, s - 1)));
}

TEST_F(GalaxyTest, RoughlyEveryTenthCellHoldsAStarSystem) {
  int systems = 0;
  for (int32_t x = 4194200; x < 4194300; ++x)
    for (int32_t y = 4194250; y < 4194350; ++y) {
      Tile tile = interstellarTile(x, y);
      EXPECT_EQ(tile.ground.symbol, 219);
      EXPECT_EQ(tile.ground.name, "");
      bool system = tile.top.symbol != 0;
      EXPECT_EQ(tile.top.name, system ? "star system" : "emptiness");
      systems += system;
    }
  // Of the 10,000 cells about 1,000 should hold a system. The bounds of 5 and 20 percent are wide
  // enough to check the density without pinning the exact count.
  EXPECT_GT(systems, 500);
  EXPECT_LT(systems, 2000);
}

TEST(StarSystemGlyph, BrightnessPicksSymbolAndLevel) {
  struct Row {
    int m;
    uint8_t symbol, level;
  };
  // The level is m + 50, capped at 255: 204 gives 254, 205 reaches 255, and 255 must stay there,
  // where a byte sum would wrap to 49. The symbol changes at 180 and again at 200.
  const Row rows[] = {{0, 249, 50},    {179, 249, 229}, {180, 42, 230}, {199, 42, 249},
                      {200, 15, 250},  {204, 15, 254},  {205, 15, 255}, {255, 15, 255}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.m);
    Glyph glyph = starSystemGlyph(uint8_t(row.m));
    EXPECT_EQ(glyphKey(glyph), glyphKey(Glyph(row.symbol, row.level, row.level, row.level, "")));
    EXPECT_EQ(glyph.name, "star system");
  }
}
