// Star systems built from inter-stellar cells and the solar-system generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "universe_fixture.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "gen/star_system.h"
#include "world/tables.h"

namespace {
class StarSystemTest : public UniverseFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the galaxy tables are seeded on top of it and serve the
    // marker scan and the first build in a test.
    UniverseFixture::SetUp();
    seedGalaxyTables();
  }

  // Star-system cells near the start location, in scan order.
  std::vector<std::pair<int32_t, int32_t>> systemCells(size_t wanted) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t y = 4194292; cells.size() < wanted; ++y)
      for (int32_t x = 4194312; x < 4194412 && cells.size() < wanted; ++x)
        if (starSystemMarker(x, y).symbol != 0) cells.push_back({x, y});
    return cells;
  }

};

// Compares the fields exactly, without tolerance, because a rebuilt body has to repeat its values
// and not just come close.
bool sameBody(const Body& a, const Body& b) {
  return a.seed == b.seed && a.index == b.index && a.kind == b.kind && a.x == b.x && a.y == b.y &&
         a.width == b.width && a.height == b.height && a.colour == b.colour && a.radius == b.radius &&
         a.palette == b.palette;
}

bool sameSystem(const StarSystem& a, const StarSystem& b) {
  if (a.x != b.x || a.y != b.y || a.seed != b.seed || a.size != b.size || a.sunCount != b.sunCount ||
      a.planetCount != b.planetCount || a.nebulaColour != b.nebulaColour)
    return false;
  // Compares all 33 slots, including those past the body count, so leftovers from an earlier
  // system show up as a difference.
  for (int i = 0; i < 33; ++i)
    if (!sameBody(a.bodies[i], b.bodies[i])) return false;
  return true;
}

// Accepts a radius only if it is the size of one of the star classes.
bool isClassSize(uint8_t radius) {
  for (const StarClass& c : starClasses)
    if (c.size == radius) return true;
  return false;
}

// Two overlapping suns and a planet inside both, drawn by hand.
StarSystem handMadeSystem() {
  StarSystem s;
  s.sunCount = 2;
  s.planetCount = 1;
  s.nebulaColour = 0xFF4080C0;
  s.bodies[0].x = 500, s.bodies[0].y = 500, s.bodies[0].radius = 10, s.bodies[0].colour = 0xFFFF0000;
  s.bodies[1].x = 505, s.bodies[1].y = 500, s.bodies[1].radius = 10, s.bodies[1].colour = 0xFF0000FF;
  Body& planet = s.bodies[2];
  planet.index = 2, planet.kind = 3, planet.x = 500, planet.y = 503, planet.colour = 0xFF00FF00;
  return s;
}
} // namespace

TEST_F(StarSystemTest, SeedsComeFromTheCell) {
  buildStarSystem(system, 5, 2);
  // The system seed is y * 8388608 + x: 2 * 8388608 + 5 = 16777221. A planet's seed is a hundred
  // times that plus its body index.
  EXPECT_EQ(system.seed, 16777221);
  EXPECT_EQ(system.x, 5);
  EXPECT_EQ(system.y, 2);
  for (int i = system.sunCount; i < system.sunCount + system.planetCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(system.bodies[i].seed, 1677722100.0 + i);
  }
  if (system.sunCount == 2 && system.planetCount > 0) {
    EXPECT_EQ(system.bodies[2].seed, 1677722102);
  }
  // The previous build left its own permutation tables behind, so the galaxy tables are restored
  // before the next system.
  seedPermutationTables(42, 8);
  buildStarSystem(system, 0, 0);
  EXPECT_EQ(system.seed, 0);
}

TEST_F(StarSystemTest, BodiesKeepTheirInvariants) {
  int threeSunSystems = 0;
  // The cell list is complete before the loop body first runs, so the reseeding inside cannot
  // affect the scan.
  for (auto [cx, cy] : systemCells(400)) {
    SCOPED_TRACE(testing::Message() << cx << "," << cy);
    seedPermutationTables(42, 8);
    // Read before the build, which replaces tables that the inter-stellar tile depends on.
    uint32_t nebula = glyphColour(interstellarTile(cx, cy).ground);
    buildStarSystem(system, cx, cy);
    // The counts bound the body index used below, so a wrong one ends the test at once.
    ASSERT_GE(system.sunCount, 1);
    ASSERT_LE(system.sunCount, 6);
    ASSERT_GE(system.planetCount, 0);
    ASSERT_LE(system.planetCount, 10);
    EXPECT_EQ(system.size, 1024);
    EXPECT_EQ(system.nebulaColour, nebula);
    int n = system.sunCount, end = n + system.planetCount;
    for (int i = 0; i < 33; ++i) {
      const Body& b = system.bodies[i];
      SCOPED_TRACE(i);
      if (i >= end) {
        EXPECT_TRUE(sameBody(b, Body())); // bodies 16..32 always land here
        continue;
      }
      EXPECT_EQ(b.index, i);
      EXPECT_EQ(b.colour >> 24, 0xFFu);
      double r = std::hypot(b.x - 512.0, b.y - 512.0);
      if (i < n) {
        EXPECT_EQ(b.kind, 0);
        EXPECT_EQ(b.seed, 0);
        EXPECT_EQ(b.width, 0);
        EXPECT_TRUE(isClassSize(b.radius)) << int(b.radius);
        // A sun's centre is at least its own radius away from the middle of the level at 512, 512.
        EXPECT_GE(r, b.radius - 1.0);
        EXPECT_LE(r, 255 + 1.0);
        // Bearings accumulate: sun i lies (0 + 1 + ... + i) steps of 360 / n on. x and y
        // take separate distances, so only the quadrant survives: half and whole turns.
        int turn = i * (i + 1) / 2 * 360;
        int sense = turn % (360 * n) == 0 ? 1 : turn % (180 * n) == 0 ? -1 : 0;
        const Body& b0 = system.bodies[0];
        // The product is negative only if the sun lies on the wrong side of the middle compared
        // with sun 0. A sense of 0 makes both checks pass trivially.
        EXPECT_GE(sense * (b.x - 512) * (b0.x - 512), 0);
        EXPECT_GE(sense * (b.y - 512) * (b0.y - 512), 0);
        continue;
      }
      EXPECT_GE(b.kind, 1);
      EXPECT_LE(b.kind, 3);
      EXPECT_EQ(b.radius, 1);
      EXPECT_EQ(b.height, b.width / 2);
      EXPECT_GE(r, 30 - 1.0);
      EXPECT_LE(r, 100 + 1.0);
      // Indexed by kind; entry 0 is padding, since kind 0 belongs to suns.
      const uint32_t colours[] = {0, 0xFF800000, 0xFF808080, 0xFF00FF00};
      EXPECT_EQ(b.colour, colours[b.kind]);
      if (b.kind == GasGiant) {
        EXPECT_GE(b.palette, 1);
        EXPECT_LE(b.palette, 6);
        EXPECT_GE(b.width, 16384);
      } else {
        EXPECT_EQ(b.palette, 0);
        EXPECT_LE(b.width, 8192);
      }
    }
    threeSunSystems += n == 3;
  }
  // Makes sure the full-turn case, sun 2 of 3, really occurred among the sampled systems.
  EXPECT_GT(threeSunSystems, 0);
}

TEST_F(StarSystemTest, BuildingIsReproducible) {
  auto cells = systemCells(2);
  buildStarSystem(system, cells[0].first, cells[0].second);
  StarSystem first = system;
  // Tables 1..3 and the sequence now follow the system seed.
  std::vector<uint8_t> built;
  for (int t = 1; t <= 3; ++t)
    for (int i = 0; i < 256; ++i) built.push_back(permutationEntry(t, i));
  // Seeding the three tables directly must reproduce the entries captured after the build, which
  // shows that the build seeded them from the system seed.
  seedPermutationTables(first.seed, 3);
  for (int t = 1, k = 0; t <= 3; ++t)
    for (int i = 0; i < 256; ++i, ++k) ASSERT_EQ(permutationEntry(t, i), built[k]);

  seedPermutationTables(42, 8);
  buildStarSystem(system, cells[1].first, cells[1].second);
  // A different cell must give a different system; otherwise the final comparison would prove
  // nothing.
  EXPECT_FALSE(sameSystem(system, first));
  seedPermutationTables(42, 8);
  // An arbitrary sequence start: the rebuilt system must not depend on the draws made before it.
  reseedRandom(1234);
  buildStarSystem(system, cells[0].first, cells[0].second);
  EXPECT_TRUE(sameSystem(system, first));
}

TEST_F(StarSystemTest, APlanetCellShowsOnlyThePlanet) {
  system = handMadeSystem();
  seedPermutationTables(9, 3);
  Tile tile = starSystemTile(500, 503); // inside both discs
  EXPECT_EQ(tile.top.symbol, 79);
  // The key joins symbol, red, green and blue without separators: 79, 0, 255, 0.
  EXPECT_EQ(glyphKey(tile.top), "7902550");
  EXPECT_EQ(tile.top.name, "gaia planet");
  EXPECT_EQ(tile.ground.symbol, 0);
  EXPECT_EQ(glyphKey(tile.ground), "0000");
  EXPECT_EQ(tile.animator, nullptr);
}

TEST_F(StarSystemTest, SunDiscsGlowUpToTheirRadius) {
  system = handMadeSystem();
  // Radius 0 lights no cell, so this copy yields the plain background for the same coordinates.
  StarSystem dark = system; // the same sky without glow
  dark.bodies[0].radius = dark.bodies[1].radius = 0;
  seedPermutationTables(9, 3);
  struct Row {
    int32_t x, y;
    int sun;        // the sun that lights the cell, -1 for none
    uint32_t exact; // the ground colour where the glow saturates, else 0
  };
  // Distance is rounded before it is compared with the radius, and the rim itself is dark. The
  // planet's own cell is left out, as it would hide the glow.
  const Row rows[] = {
      {500, 500, 0, 0xFFFF0000}, // centre
      {503, 500, 0, 0xFFFF0000}, // in both discs: the first sun wins
      {510, 500, 1, 0},          // on the first disc's rim, inside the second
      {492, 505, 0, 0},          // 9.43 rounds to 9: inside
      {490, 500, -1, 0},         // distance 10 equals the radius: outside
      {493, 507, -1, 0},         // 9.9 rounds to 10: outside
      {515, 500, -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    Tile tile = starSystemTile(row.x, row.y);
    // Swaps the bound system for one sample and back again, so the next row is lit by the suns
    // once more.
    generatorSources.starSystem = &dark;
    Tile sky = starSystemTile(row.x, row.y);
    generatorSources.starSystem = &system;
    EXPECT_EQ(tile.ground.symbol, 219);
    EXPECT_EQ(sky.animator, nullptr);
    if (row.sun < 0) {
      EXPECT_TRUE(tile.top.name == sky.top.name) << tile.top.name.str();
      EXPECT_EQ(glyphColour(tile.ground), glyphColour(sky.ground));
      EXPECT_EQ(tile.animator, nullptr);
      continue;
    }
    EXPECT_EQ(tile.top.name, "sun");
    EXPECT_EQ(tile.top.symbol, 0);
    EXPECT_EQ(tile.animator, &sunFlicker);
    if (row.exact != 0) {
      EXPECT_EQ(glyphColour(tile.ground), row.exact);
    }
    // Each channel moves from the sky toward the lighting sun's.
    uint32_t sun = system.bodies[row.sun].colour, lit = glyphColour(tile.ground), plain = glyphColour(sky.ground);
    // Takes red, green and blue in turn. The lit value must lie between sky and sun whichever is
    // brighter: sky 100 under sun 0 allows 0 to 100, under sun 255 it allows 100 to 255.
    for (int shift : {16, 8, 0}) {
      int c = sun >> shift & 0xFF, t = lit >> shift & 0xFF, k = plain >> shift & 0xFF;
      EXPECT_TRUE(c >= k ? t >= k && t <= c : t <= k && t >= c) << shift;
    }
  }
}

TEST_F(StarSystemTest, LevelWrapsAtItsSize) {
  system = handMadeSystem();
  seedPermutationTables(9, 3);
  for (auto [x, y] : {std::pair{500, 500}, {0, 0}, {1023, 7}, {300, 900}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    Tile tile = starSystemTile(x, y);
    // Both offsets are whole multiples of 1024, one of them reaching far into negative x, so each
    // must land on the same cell.
    for (auto [wx, wy] : {std::pair{x + 1024, y - 1024}, {x - 2048, y + 3072}}) {
      Tile wrapped = starSystemTile(wx, wy);
      EXPECT_EQ(glyphKey(wrapped.ground), glyphKey(tile.ground));
      EXPECT_EQ(glyphKey(wrapped.top), glyphKey(tile.top));
      EXPECT_TRUE(wrapped.top.name == tile.top.name);
    }
  }
}

TEST_F(StarSystemTest, DistantStarsAreSparseGreyDots) {
  system = handMadeSystem();
  seedPermutationTables(9, 3);
  int stars = 0;
  for (int32_t x = 0; x < 100; ++x)
    for (int32_t y = 0; y < 100; ++y) {
      Glyph g = distantStarGlyph(x, y);
      if (g.symbol == 0) {
        EXPECT_EQ(g.name, "emptiness");
        continue;
      }
      ++stars;
      EXPECT_EQ(g.symbol, 46);
      EXPECT_EQ(g.name, "distant star");
      EXPECT_EQ(g.r % 10, 0);
      EXPECT_EQ(g.r, g.g);
      EXPECT_EQ(g.g, g.b);
    }
  // Loose bounds over 10,000 cells: stars take up more than 3 and less than 20 percent.
  EXPECT_GT(stars, 300);
  EXPECT_LT(stars, 2000);
}

TEST(SunFlicker, ShiftsALitGroundByOneDraw) {
  struct Row {
    Glyph ground;
    int draws;
  };
  const Row rows[] = {
      {Glyph(0, 90, 90, 90, "sun"), 0},
      {Glyph(219, 10, 250, 128, ""), 1},
      {Glyph(219, 0, 0, 0, ""), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.draws);
    for (double seed = 0; seed < 50; ++seed) {
      reseedRandom(seed);
      // Predicts the shift from the same seed that the flicker will start from; a blank ground
      // expects no shift.
      int32_t d = row.draws ? randomInt(-15, 15) : 0;
      reseedRandom(seed);
      Tile tile(Glyph(0, 0, 0, 0, "sun"), row.ground, 0, &sunFlicker);
      Tile out = sunFlicker(tile, 3, 4);
      // Counts the draws indirectly: the number following the flicker must equal the one that
      // follows exactly row.draws draws.
      double next = uniformRandom();
      reseedRandom(seed);
      for (int i = 0; i < row.draws; ++i) uniformRandom();
      EXPECT_EQ(next, uniformRandom());
      // One shift serves all three channels, each clamped on its own: -15 turns 10, 250, 128 into
      // 0, 235, 113, and +15 gives 25, 255, 143.
      EXPECT_EQ(out.ground.r, std::clamp(row.ground.r + d, 0, 255));
      EXPECT_EQ(out.ground.g, std::clamp(row.ground.g + d, 0, 255));
      EXPECT_EQ(out.ground.b, std::clamp(row.ground.b + d, 0, 255));
      EXPECT_EQ(out.animator, &sunFlicker);
    }
  }
}
