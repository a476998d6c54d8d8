// A tile's colour jitter, which takes its draws from the shared sequence,
// and the key that tells glyphs apart by their looks.
#include <gtest/gtest.h>

#include <algorithm>

#include "noise/random.h"
#include "world/tile.h"

namespace {
// The next draw of a fresh sequence from seed, after skipping `skip` draws.
double drawAfter(double seed, int skip) {
  reseedRandom(seed);
  for (int i = 0; i < skip; ++i) uniformRandom();
  return uniformRandom();
}
} // namespace

TEST(JitterTile, DrawsOncePerVisibleLayer) {
  const Glyph water(0, 0, 0, 200, "water");
  const Glyph grass(46, 0, 120, 0, "grass");
  const Glyph tree(6, 0, 250, 5, "tree");
  struct Row {
    const char* what;
    Tile tile;
    int draws;
  };
  const Row rows[] = {
      {"both empty", Tile(Glyph(), water, 0, nullptr), 0},
      {"ground empty", Tile(tree, water, 0, nullptr), 1},
      {"top empty", Tile(Glyph(), grass, 0, nullptr), 1},
      {"both drawn", Tile(tree, grass, 0, nullptr), 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reseedRandom(21);
    int32_t d1 = randomInt(-30, 30);
    int32_t d2 = randomInt(-30, 30);
    reseedRandom(21);
    Tile tile = row.tile;
    jitterTile(tile, 30);
    double next = uniformRandom();
    EXPECT_EQ(next, drawAfter(21, row.draws));
    // The top takes the first draw; the ground the next one left.
    int32_t dTop = d1, dGround = row.tile.top.symbol ? d2 : d1;
    auto expect = [](const Glyph& before, const Glyph& after, int32_t d) {
      bool drawn = before.symbol != 0;
      EXPECT_EQ(after.r, drawn ? std::clamp(before.r + d, 0, 255) : before.r);
      EXPECT_EQ(after.g, drawn ? std::clamp(before.g + d, 0, 255) : before.g);
      EXPECT_EQ(after.b, drawn ? std::clamp(before.b + d, 0, 255) : before.b);
      EXPECT_EQ(after.symbol, before.symbol);
      EXPECT_EQ(after.name, before.name);
    };
    expect(row.tile.top, tile.top, dTop);
    expect(row.tile.ground, tile.ground, dGround);
  }
}

TEST(GlyphKey, RunsTheFourNumbersTogether) {
  struct Row {
    Glyph glyph;
    const char* key;
  };
  const Row rows[] = {
      {Glyph(0, 0, 0, 0, ""), "0000"},
      {Glyph(46, 120, 60, 0, "floor"), "46120600"},
      {Glyph(255, 255, 255, 255, "x"), "255255255255"},
      // Different glyphs, one key: they count as looking the same.
      {Glyph(4, 61, 20, 0, "a"), "461200"},
      {Glyph(46, 1, 20, 0, "b"), "461200"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(glyphKey(row.glyph), row.key);
  }
}
