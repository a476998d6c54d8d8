// Pinned values of the universe near the start location. Any change to an
// output of the noise, the random sequence or the galaxy and star-system
// generators fails here; a deliberate change must re-pin these by hand.
#include <gtest/gtest.h>

#include <cstdint>

#include "universe_fixture.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "gen/star_system.h"
#include "world/tables.h"

namespace {
constexpr int32_t startX = 4194312, startY = 4194292;

// Multiplies before it xors, as * binds tighter, and wraps modulo 2^64. Values folded in early are
// scaled by the later multiplications, so the result depends on order as well as content.
uint64_t mix(uint64_t h, uint64_t v) { return h * 1099511628211ull ^ v; }
constexpr uint64_t hashStart = 14695981039346656037ull;

// Every colour and symbol of a 73 x 73 view, folded into one number.
uint64_t viewHash(Tile (*generator)(int32_t, int32_t), int32_t cx, int32_t cy) {
  uint64_t h = hashStart;
  // x is the outer loop; swapping the two loops would change the pinned hashes though the tiles
  // stayed the same.
  for (int dx = -36; dx <= 36; ++dx)
    for (int dy = -36; dy <= 36; ++dy) {
      Tile t = generator(cx + dx, cy + dy);
      // The ground's symbol, the names and the animator are left out, so a change to those alone
      // does not move a view hash.
      h = mix(mix(mix(h, glyphColour(t.ground)), glyphColour(t.top)), t.top.symbol);
    }
  return h;
}

class ReferenceTest : public UniverseFixture {
 protected:
  void SetUp() override {
    UniverseFixture::SetUp();
    seedGalaxyTables();
    // The galaxy seeding covers tables 1 to 8; table 9 is built here because the noise test hashes
    // nine tables.
    buildPermutationTable(1.0, 9);
  }
};

struct BodyRow {
  int kind, x, y;
  uint32_t colour;
  int width, radius, palette;
};

// Compares the leading bodies in slot order, suns first and then planets. Seeds and heights are
// not looked at, and neither are slots past the last row, so the callers check the sun and planet
// counts themselves.
void expectBodies(const StarSystem& s, std::initializer_list<BodyRow> rows) {
  int i = 0;
  for (const BodyRow& row : rows) {
    SCOPED_TRACE(i);
    const Body& b = s.bodies[i++];
    EXPECT_EQ(b.kind, row.kind);
    EXPECT_EQ(b.x, row.x);
    EXPECT_EQ(b.y, row.y);
    EXPECT_EQ(b.colour, row.colour);
    EXPECT_EQ(b.width, row.width);
    EXPECT_EQ(b.radius, row.radius);
    EXPECT_EQ(b.palette, row.palette);
  }
}
} // namespace

TEST_F(ReferenceTest, RandomSequenceFromSeed42) {
  reseedRandom(42);
  EXPECT_EQ(uniformRandom(), 0.75515553295453897);
  EXPECT_EQ(uniformRandom(), 0.63903139385469743);
  EXPECT_EQ(uniformRandom(), 0.7521452007480266);
}

TEST_F(ReferenceTest, NoiseFromTheGalaxyTables) {
  // Hashes the 9 x 256 table entries first. If this value holds while a sample below fails, the
  // change is in the noise arithmetic and not in the tables.
  uint64_t h = hashStart;
  for (int t = 1; t <= 9; ++t)
    for (int i = 0; i < 256; ++i) h = mix(h, permutationEntry(t, i));
  EXPECT_EQ(h, 4590933280656154977ull);
  EXPECT_EQ(fractalNoise(100.5, 200.25, 1024, 1024, 8, 1), 152);
  EXPECT_EQ(fractalNoise(startX, startY, 8388608, 8388608, 64, 1), 152);
  EXPECT_EQ(fractalNoise(-7, 3, 73, 73, 2, 9), 127);
  EXPECT_EQ(fractalNoise(40, 40, 80, 80, 32, 1), 176);
  EXPECT_EQ(fractalNoise(12345, 678, 1024, 512, 128, 7), 100);
  EXPECT_EQ(latticeNoise(10.3, -4.6, 73, 73, 2), 0.033740032992713977);
}

TEST_F(ReferenceTest, GalaxyFromSeed42) {
  buildGalaxy(galaxy, 42);
  uint64_t h = hashStart;
  for (auto& column : galaxy.density)
    for (uint8_t d : column) h = mix(h, d);
  EXPECT_EQ(h, 1348753434236698659ull);
  EXPECT_EQ(galaxy.density[40][40], 111);
  EXPECT_EQ(galaxy.density[40][20], 4);
  EXPECT_EQ(galaxy.density[20][40], 0);
  EXPECT_EQ(galaxy.density[60][55], 4);
  seedPermutationTables(42, 8); // the build drew from the sequence, not the tables
  Tile centre = galaxyMapTile(40, 40);
  EXPECT_EQ(glyphColour(centre.ground), 0xFF3C3C3Cu);
  // The key joins symbol, red, green and blue in decimal without separators: 42, 255, 255 and 255.
  EXPECT_EQ(glyphKey(centre.top), "42255255255");
  EXPECT_EQ(centre.top.name, "lots of stars");
  Tile edge = galaxyMapTile(5, 70);
  EXPECT_EQ(glyphColour(edge.ground), 0xFF373737u);
  EXPECT_EQ(edge.top.name, "stars");
}

TEST_F(ReferenceTest, InterstellarSpaceAroundTheStart) {
  Tile start = interstellarTile(startX, startY);
  EXPECT_EQ(glyphColour(start.ground), 0xFF000000u);
  EXPECT_EQ(start.ground.symbol, 219);
  EXPECT_EQ(start.top.symbol, 0);
  EXPECT_EQ(start.top.name, "emptiness");
  EXPECT_EQ(viewHash(interstellarTile, startX, startY), 11669600865835362634ull);

  // The first star systems scanning east along the start row.
  struct Cell {
    int32_t x;
    uint8_t symbol, level;
  };
  const Cell expected[] = {{4194316, 249, 206}, {4194320, 249, 205}, {4194345, 249, 135}};
  int found = 0;
  // The scan stops at the third marker. Cells with symbol 0 are passed over, so matching x values
  // also prove that no other marker lies between the expected ones, at 4, 8 and 33 cells from the
  // start.
  for (int32_t x = startX; found < 3; ++x) {
    Glyph g = starSystemMarker(x, startY);
    if (g.symbol == 0) continue;
    SCOPED_TRACE(found);
    EXPECT_EQ(x, expected[found].x);
    EXPECT_EQ(g.symbol, expected[found].symbol);
    EXPECT_EQ(g.r, expected[found].level);
    ++found;
  }
}

TEST_F(ReferenceTest, FirstStarSystemEastOfTheStart) {
  buildStarSystem(system, 4194316, startY);
  // The seed is y * 8388608 + x: 4194292 * 8388608 = 35184271425536, and adding 4194316 gives this
  // value.
  EXPECT_EQ(system.seed, 35184275619852.0);
  EXPECT_EQ(system.sunCount, 6);
  EXPECT_EQ(system.planetCount, 0);
  EXPECT_EQ(system.nebulaColour, 0xFF000000u);
  expectBodies(system, {
                           {0, 393, 413, 0xFFC46000, 0, 20, 0},
                           {0, 463, 511, 0xFFCB0308, 0, 10, 0},
                           {0, 567, 613, 0xFFBA0000, 0, 10, 0},
                           {0, 480, 481, 0xFFE1191E, 0, 10, 0},
                           {0, 633, 512, 0xFFD70F14, 0, 10, 0},
                           {0, 560, 622, 0xFFC40001, 0, 10, 0},
                       });
  Tile sun = starSystemTile(393, 413);
  EXPECT_EQ(glyphColour(sun.ground), 0xFFC46000u);
  EXPECT_EQ(sun.top.name, "sun");
  EXPECT_EQ(glyphColour(starSystemTile(700, 300).ground), 0xFF000000u);
}

TEST_F(ReferenceTest, ThirdStarSystemWithItsPlanets) {
  buildStarSystem(system, 4194345, startY);
  EXPECT_EQ(system.seed, 35184275619881.0);
  EXPECT_EQ(system.sunCount, 1);
  EXPECT_EQ(system.planetCount, 2);
  expectBodies(system, {
                           {0, 551, 380, 0xFFB20000, 0, 10, 0},
                           {1, 526, 461, 0xFF800000, 16384, 1, 6},
                           {3, 480, 467, 0xFF00FF00, 1024, 1, 0},
                       });
  // A planet's seed is the system seed times 100 plus its slot: 35184275619881 * 100 + 1. The
  // result stays below 2^53, so a double holds it exactly.
  EXPECT_EQ(system.bodies[1].seed, 3518427561988101.0);
  EXPECT_EQ(system.bodies[2].seed, 3518427561988102.0);
  // Eight cells from the centre of a disc of radius 10 the glow has faded: red is 0x4A here
  // against 0xB2 in the body's colour.
  EXPECT_EQ(glyphColour(starSystemTile(559, 380).ground), 0xFF4A0000u);
  Tile giant = starSystemTile(526, 461);
  EXPECT_EQ(glyphKey(giant.top), "7912800");
  EXPECT_EQ(giant.top.name, "gas giant");
  // The view spans x 490 to 562 and y 425 to 497, so it holds the giant and the sky around it; the
  // sun at y 380 and the planet at x 480 fall outside.
  EXPECT_EQ(viewHash(starSystemTile, 526, 461), 3391049210562555004ull);
}
