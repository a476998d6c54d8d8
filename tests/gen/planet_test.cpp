// Terrain classes, the terrain rules, the planet map and the orbit and
// planet-map generators with their animators.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "base/rounding.h"
#include "gen/planet_map.h"
#include "planet_fixture.h"

namespace {
using PlanetTest = PlanetFixture;

// Builds the expected channel byte from one draw: u = 0.2 with scale 155 and offset 100 gives 131.
uint8_t at(double u, double scale, double offset = 0) { return roundLowByte(u * scale + offset); }

// Copies the shared store, so the cells outlive a later build that overwrites planetMap.
std::vector<Tile> mapCells() { return {planetMap.cells.begin(), planetMap.cells.end()}; }
} // namespace

// Replays the build by hand: restarting the sequence with the same seed repeats the draws the
// build consumed, and the first six are matched to channels in order. One extra draw or two
// swapped channels in the build would break the match.
TEST_F(PlanetTest, TerrainClassesFollowTheDrawOrder) {
  buildTerrainClasses(123);
  reseedRandom(123);
  double u[6];
  for (double& v : u) v = uniformRandom();
  // Water draws blue, green, red; lava green then red.
  const Glyph& water = terrainClasses[0];
  EXPECT_EQ(water.b, at(u[0], 155, 100));
  EXPECT_EQ(water.g, at(u[1], 128));
  EXPECT_EQ(water.r, at(u[2], 64));
  EXPECT_EQ(terrainClasses[1].g, at(u[3], 256));
  EXPECT_EQ(terrainClasses[1].r, at(u[4], 128, 128));
  EXPECT_EQ(terrainClasses[1].b, 0);
  // Lava's blue is the constant 0 and takes no draw, so the sixth draw already belongs to snow.
  EXPECT_EQ(terrainClasses[2].b, at(u[5], 55, 200));
}

TEST_F(PlanetTest, TerrainClassesAreReproducibleAndFillTheirSlots) {
  for (double seed : {123.0, 1677722102.0, 0.0}) {
    SCOPED_TRACE(seed);
    buildTerrainClasses(seed);
    auto first = terrainClasses;
    // Moves the shared sequence on, so the second build can match only if it restarts from its own
    // seed.
    for (int i = 0; i < 17; ++i) uniformRandom();
    buildTerrainClasses(seed);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(sameGlyph(first[i], terrainClasses[i])) << i;
    reseedRandom(seed);
    buildTerrainClasses(-1); // continues the sequence just restarted
    for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(sameGlyph(first[i], terrainClasses[i])) << i;

    const auto& c = terrainClasses;
    // colourOf is the slot whose colour this one must share. Slots 6, 7 and 11 repeat ground 5,
    // slots 9 and 10 repeat desert 8, and 13 repeats snow 2. A slot that refers to itself has no
    // colour requirement here.
    struct Slot { int index; const char* name; int symbol; int colourOf; };
    const Slot slots[] = {{0, "water", 247, 0},   {1, "lava", 126, 1},      {2, "snow", 46, 2},
                          {3, "ice", 44, 3},      {4, "rock", 111, 4},      {5, "ground", 46, 5},
                          {6, "ground", 44, 5},   {7, "rock", 111, 5},      {8, "desert", 46, 8},
                          {9, "desert", 44, 8},   {10, "rock", 111, 8},     {11, "hill", 30, 5},
                          {12, "low mountain", 30, 12}, {13, "high mountain", 30, 2}};
    for (const Slot& s : slots) {
      SCOPED_TRACE(s.index);
      EXPECT_EQ(c[s.index].name, s.name);
      EXPECT_EQ(c[s.index].symbol, s.symbol);
      EXPECT_EQ(glyphColour(c[s.index]), glyphColour(c[s.colourOf]));
    }
    // Ground stays dark enough for its channels to add up to at most 384 of a possible 765.
    EXPECT_LE(c[5].r + c[5].g + c[5].b, 384);
    // A desert may be bright or have blue as its strict maximum, but not both: 200, 100, 210 would
    // fail, while 90, 80, 100 passes.
    EXPECT_FALSE(c[8].r + c[8].g + c[8].b > 384 && c[8].b > c[8].r && c[8].b > c[8].g);
    // The low mountain is the channel by channel mean of snow and ground: 220 and 100 give 160.
    // Dividing by 2.0 keeps the half for the rounding.
    EXPECT_EQ(c[12].r, roundLowByte((c[2].r + c[5].r) / 2.0));
    EXPECT_EQ(c[12].b, roundLowByte((c[2].b + c[5].b) / 2.0));
    const char* plants[] = {"tundra", "forest", "swamp", "savanna", "jungle"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(c[14 + i].name.str(), std::string(plants[i]) + "-like vegetation");
      // The symbol may be any entry of the set, so only membership is checked, whereas the names
      // have a fixed order.
      EXPECT_NE(std::find(std::begin(vegetationSymbols), std::end(vegetationSymbols), c[14 + i].symbol),
                std::end(vegetationSymbols));
    }
    EXPECT_TRUE(sameGlyph(c[19], Glyph()));
    EXPECT_TRUE(sameGlyph(c[20], Glyph()));
  }
}

TEST_F(PlanetTest, TerrainRulesMatchInOrder) {
  buildTerrainClasses(99);
  struct Row { int e, t, m, v, slot; };
  // Many rows sit one step either side of a threshold. With e = 119 the water slot appears for t =
  // 41 and 179 at m = 51, but not for t = 40 or 180, for m = 50, or once e reaches 120.
  const Row rows[] = {
      {160, 100, 0, 0, 5},      // 160 is not yet a mountain
      {130, 161, 100, 200, 5},  // between swamp, forest and savanna: ground
      {119, 41, 51, 0, 0},      {120, 100, 51, 0, 5},  {119, 40, 51, 0, 2},
      {119, 179, 51, 0, 0},     {119, 180, 51, 0, 5},  {119, 100, 50, 0, 5},
      {130, 181, 99, 0, 8},     {130, 180, 99, 0, 5},  {130, 181, 100, 0, 5},
      {130, 151, 151, 129, 18}, {130, 151, 151, 128, 5}, {130, 140, 151, 200, 16},
      {130, 100, 41, 200, 15},  {130, 50, 41, 200, 14},  {130, 170, 60, 200, 17},
      {130, 170, 80, 200, 5},   {130, 20, 41, 200, 2},   {130, 79, 0, 0, 2},
      {130, 80, 0, 0, 5},       {30, 250, 99, 255, 8},   // desert before vegetation
      {30, 250, 255, 255, 18},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.e << "," << r.t << "," << r.m << "," << r.v);
    Tile tile = terrainTile(uint8_t(r.e), uint8_t(r.t), uint8_t(r.m), uint8_t(r.v));
    EXPECT_TRUE(sameGlyph(tile.top, terrainClasses[r.slot]));
    EXPECT_EQ(tile.flags, 0);
    // Water alone carries a second glyph, a blank one with blue 150, and an animator. The other
    // slots must leave both at their defaults.
    if (r.slot == 0) {
      EXPECT_TRUE(sameGlyph(tile.ground, Glyph(0, 0, 0, 150, "")));
      EXPECT_EQ(tile.animator, waterShimmer);
    } else {
      EXPECT_TRUE(sameGlyph(tile.ground, Glyph()));
      EXPECT_EQ(tile.animator, nullptr);
    }
  }
}

TEST_F(PlanetTest, MountainsBlendHillIntoHighMountain) {
  buildTerrainClasses(7);
  const Glyph& hill = terrainClasses[11];
  const Glyph& high = terrainClasses[13];
  struct Row { int e; const char* name; };
  // The rows hold both ends of each name band: 161 to 190, 191 to 215, and 216 to 255. The tile
  // names are plural for the two mountain bands, unlike the class names.
  const Row rows[] = {{161, "hill"}, {190, "hill"}, {191, "low mountains"},
                      {215, "low mountains"}, {216, "high mountains"}, {255, "high mountains"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.e);
    Tile tile = terrainTile(uint8_t(r.e), 100, 0, 0);
    // f is the share of the hill colour. For 161 it is 1 - (211 - 160) / 95, about 0.46; from 205
    // upward the sum is capped at 255, f is 0 and the high mountain colour stands alone.
    double f = 1 - (std::min(255, r.e + 50) - 160) / 95.0;
    EXPECT_EQ(tile.top.name, r.name);
    EXPECT_EQ(tile.top.symbol, 30);
    EXPECT_EQ(tile.top.r, roundLowByte(hill.r * f + high.r * (1 - f)));
    EXPECT_EQ(tile.top.g, roundLowByte(hill.g * f + high.g * (1 - f)));
    EXPECT_EQ(tile.top.b, roundLowByte(hill.b * f + high.b * (1 - f)));
    EXPECT_TRUE(sameGlyph(tile.ground, Glyph()));
    EXPECT_EQ(tile.animator, nullptr);
  }
}

TEST_F(PlanetTest, RockyPlanetShowsNeitherWaterNorVegetation) {
  enter(2, 4096, 1677722103);
  const std::set<std::string> allowed = {"hill", "low mountains", "high mountains", "desert", "snow",
                                         "ground"};
  std::set<std::string> seen;
  // The strides of 37 and 41 sample the 4096 by 2048 map thinly, and the negative starts send a
  // few samples across the edges.
  for (int32_t y = -3; y < 2048; y += 37)
    for (int32_t x = -5; x < 4096; x += 41) seen.insert(planetMapTile(x, y).top.name.str());
  for (const std::string& name : seen) EXPECT_TRUE(allowed.count(name)) << name;
  EXPECT_GE(seen.size(), 3u); // the sampling reaches more than one kind of terrain
}

TEST_F(PlanetTest, PlanetMapWrapsAtItsEdges) {
  enter(3, 1024, 55);
  for (int32_t x : {0, 17, 1023}) {
    SCOPED_TRACE(x);
    // Sampling a tile of this planet draws jitter, so each of the three calls needs the same
    // starting point in the sequence to be comparable.
    reseedRandom(5);
    Tile a = planetMapTile(x, 40);
    reseedRandom(5);
    // The map is half as high as it is wide, so 1024 to the side and 512 down are one full turn
    // each. The third sample goes several turns the opposite way on both axes.
    Tile b = planetMapTile(x - 1024, 40 + 512);
    reseedRandom(5);
    Tile c = planetMapTile(x + 1024 * 3, 40 - 512 * 5);
    EXPECT_TRUE(sameTile(a, b));
    EXPECT_TRUE(sameTile(a, c));
  }
}

TEST_F(PlanetTest, PlanetMapSizes) {
  struct Row { int8_t kind; int32_t width, columns, rows; };
  // A cell covers 128 by 128 map tiles: width 512 makes 512 / 128 = 4 columns and, with height
  // 256, 2 rows.
  const Row rows[] = {{2, 512, 4, 2}, {3, 2048, 16, 8}, {1, 16384, 128, 64}, {2, 65536, 512, 256}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width);
    enter(r.kind, r.width, 900 + r.width);
    buildPlanetMap(planet);
    EXPECT_EQ(planetMap.columns, r.columns);
    EXPECT_EQ(planetMap.rows, r.rows);
    // The size must hold before the last cell is read, hence the assertion that ends the test.
    ASSERT_EQ(planetMap.cells.size(), size_t(r.columns) * r.rows);
    const Tile& last = planetMap.at(r.columns - 1, r.rows - 1);
    EXPECT_EQ(last.top.name, "planet");
    EXPECT_EQ(last.animator, planetRotation);
  }
}

TEST_F(PlanetTest, PlanetMapCellAveragesSixteenSamples) {
  enter(3, 512, 1677722102);
  buildPlanetMap(planet);
  std::vector<Tile> built = mapCells();
  // Restarts at the planet's seed, so the samples below receive the same jitter as those taken
  // during the build.
  reseedRandom(planet.seed);
  // Rows outer, columns inner; samples a outer, b inner: the jitter draws follow that order.
  for (int32_t i = 0; i < 2; ++i) {
    for (int32_t j = 0; j < 4; ++j) {
      SCOPED_TRACE(testing::Message() << j << "," << i);
      int sum[3] = {0, 0, 0};
      for (int a : {1, 33, 65, 97})
        for (int b : {1, 33, 65, 97}) {
          // Samples lie 32 apart, starting one tile into the cell: column 1 reads x = 129, 161,
          // 193 and 225.
          Tile s = planetMapTile(j * 128 + b, i * 128 + a);
          sum[0] += s.top.r, sum[1] += s.top.g, sum[2] += s.top.b;
        }
      // Cells are stored column after column with two rows each, so column 3, row 1 is at 3 * 2 +
      // 1 = 7, although the build visits them row by row.
      const Tile& cell = built[size_t(j) * 2 + i];
      EXPECT_TRUE(sameGlyph(cell.top, Glyph(176, roundLowByte(sum[0] / 16.0), roundLowByte(sum[1] / 16.0),
                                            roundLowByte(sum[2] / 16.0), "planet")));
      EXPECT_TRUE(sameGlyph(cell.ground, Glyph()));
      EXPECT_EQ(cell.flags, 0);
      EXPECT_EQ(cell.animator, planetRotation);
    }
  }
}

TEST_F(PlanetTest, PlanetMapIsReproducibleAfterSetUp) {
  for (int8_t kind : {int8_t(1), int8_t(2), int8_t(3)}) {
    SCOPED_TRACE(int(kind));
    enter(kind, kind == 1 ? 16384 : 2048, 31337, 4);
    buildPlanetMap(planet);
    std::vector<Tile> first = mapCells();
    auto classes = terrainClasses;
    // Disturbs both the random sequence and the permutation tables. The rebuild matches only if
    // setUpPlanet and buildPlanetMap restore everything they depend on.
    for (int i = 0; i < 99; ++i) uniformRandom();
    seedPermutationTables(1, 8);
    setUpPlanet(planet);
    buildPlanetMap(planet);
    ASSERT_EQ(first.size(), planetMap.cells.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_TRUE(sameTile(first[i], planetMap.cells[i])) << i;
    for (size_t i = 0; i < classes.size(); ++i) EXPECT_TRUE(sameGlyph(classes[i], terrainClasses[i]));
  }
}

TEST_F(PlanetTest, PlanetMapSamplesThePlanetItIsGiven) {
  enter(2, 512, 4242);
  buildPlanetMap(planet);
  std::vector<Tile> direct = mapCells();
  Body given = planet;
  planet = Body(); // the bound planet is something else
  // The first build began from the planet's seed; without this restart the jitter would differ and
  // the comparison would fail.
  reseedRandom(given.seed);
  buildPlanetMap(given);
  // Building for another body must leave the bound planet as it was, since the tile generators
  // read it through this pointer.
  EXPECT_EQ(generatorSources.planet, &planet);
  for (size_t i = 0; i < direct.size(); ++i) EXPECT_TRUE(sameTile(direct[i], planetMap.cells[i])) << i;
}

TEST_F(PlanetTest, SunsLeaveThePlanetMapAlone) {
  resizePlanetMap(3, 2);
  // The odd size and the symbol 9 act as markers: a rebuild would resize the store or overwrite
  // the cell.
  planetMap.at(2, 1).top.symbol = 9;
  Body sun;
  buildPlanetMap(sun);
  EXPECT_EQ(planetMap.columns, 3);
  EXPECT_EQ(planetMap.at(2, 1).top.symbol, 9);
}

TEST_F(PlanetTest, OrbitDiscOfTheSmallestPlanet) {
  enter(2, 512, 77);
  buildPlanetMap(planet);
  int disc = 0;
  for (int32_t y = 505; y <= 519; ++y)
    for (int32_t x = 505; x <= 519; ++x) {
      Tile t = orbitTile(x, y);
      // Width 512 gives a disc of radius 1: the centre and its four direct neighbours. A diagonal
      // neighbour is 1.41 away and stays outside, which makes five cells.
      bool inside = distance(x, y, 512, 512) <= 1;
      EXPECT_EQ(t.top.name == "planet", inside) << x << "," << y;
      disc += inside;
      if (!inside) {
        // Outside the disc the sky depends on the noise alone: a value divisible by 10 becomes a
        // star, so 100 gives a dot of grey 100 / 2 + 128 = 178, and 101 gives emptiness.
        uint8_t n = fractalNoise(x, y, 1024, 1024, 4, 3);
        uint8_t grey = roundLowByte(n / 2.0 + 128);
        Glyph expected = n % 10 == 0 ? Glyph(46, grey, grey, grey, "distant star")
                                     : Glyph(0, 0, 0, 0, "emptiness");
        EXPECT_TRUE(sameGlyph(t.top, expected));
        EXPECT_EQ(t.animator, nullptr);
      }
    }
  EXPECT_EQ(disc, 5);
}

TEST_F(PlanetTest, OrbitAndRotationTurnWithTheClock) {
  enter(3, 1024, 78); // R = 2 for the disc, r = 4 for the rotation; 8 x 4 cells
  buildPlanetMap(planet);
  // Labels each cell with column * 10 + row, so the symbol of a returned tile tells which cell was
  // read.
  for (int32_t j = 0; j < 8; ++j)
    for (int32_t i = 0; i < 4; ++i) planetMap.at(j, i).top.symbol = uint8_t(j * 10 + i);
  struct Row { int32_t x, y; uint64_t ticks; int orbitColumn, orbitRow, spinColumn, spinRow; };
  const uint64_t huge = std::numeric_limits<uint64_t>::max(); // odd; 3 modulo 4
  // On the disc the column is (x - 512 + 2 + ticks) modulo 4: x = 511 at tick 3 gives 0. The
  // rotation uses (x + 4 + ticks) modulo 8, giving 6 there, and y modulo 4 for the row. A column
  // of -1 marks a place off the disc.
  const Row rows[] = {
      {512, 512, 0, 2, 0, 4, 0},    {512, 512, 1, 3, 0, 5, 0},   {511, 512, 0, 1, 0, 3, 0},
      {511, 513, 3, 0, 1, 6, 1},    {512, 514, huge, 1, 0, 3, 2}, {0, -3, 6, -1, -1, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " ticks " << r.ticks);
    gameClock.ticks = r.ticks;
    Tile orbit = orbitTile(r.x, r.y);
    if (r.orbitColumn >= 0) EXPECT_EQ(orbit.top.symbol, r.orbitColumn * 10 + r.orbitRow);
    else EXPECT_NE(orbit.top.name, "planet");
    EXPECT_EQ(planetRotation(Tile(), r.x, r.y).top.symbol, r.spinColumn * 10 + r.spinRow);
  }
}

TEST_F(PlanetTest, OrbitOfAPlanetTheStoreWasNotBuiltForIsEmpty) {
  enter(2, 512, 1);
  buildPlanetMap(planet); // 4 x 2
  // Only the body changes, not the store: a width of 65536 calls for 512 by 256 cells while 4 by 2
  // exist. Both lookups must then return an empty tile instead of indexing past the store.
  planet.width = 65536;
  planet.height = 32768;
  EXPECT_TRUE(sameTile(orbitTile(512, 512), Tile()));
  EXPECT_TRUE(sameTile(planetRotation(Tile(), 700, 300), Tile()));
  createPlanetMapStore(); // the start-up store matches no planet either
  EXPECT_EQ(planetMap.cells.size(), size_t(1025) * 1025);
  EXPECT_TRUE(sameTile(orbitTile(512, 512), Tile()));
  Body sun; // height 0: no disc to index
  generatorSources.planet = &sun;
  EXPECT_TRUE(sameTile(orbitTile(512, 512), Tile()));
  EXPECT_TRUE(sameTile(planetRotation(Tile(), 512, 512), Tile()));
}

TEST_F(PlanetTest, GasGiantPalettes) {
  enter(1, 16384, 5150);
  struct Row { uint8_t palette; int r, g, b; }; // table numbers, 0 for none
  const Row rows[] = {{1, 1, 2, 0}, {2, 1, 0, 3}, {3, 0, 2, 3}, {4, 1, 1, 3},
                      {5, 1, 2, 1}, {6, 1, 2, 2}, {0, 0, 0, 0}, {7, 0, 0, 0}};
  const double s = 8388608;
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.palette));
    planet.palette = row.palette;
    for (int32_t x : {0, 1234, -1}) {
      // The bands repeat with the noise period s rather than the planet's width, so x = -1 is
      // expected at 8388607.
      double wx = x < 0 ? x + s : x;
      // Table 0 stands for a channel without noise: palette 2 takes red from table 1, leaves green
      // at 0 and takes blue from table 3.
      auto n = [&](int t) { return t ? fractalNoise(wx, 99, s, s, 128, t) : 0; };
      reseedRandom(3);
      Tile tile = planetMapTile(x, 99);
      // If the tile had consumed a draw, this would be the second number of the sequence and
      // differ from the first one below.
      double next = uniformRandom();
      reseedRandom(3);
      EXPECT_EQ(next, uniformRandom()); // bands carry no jitter
      EXPECT_TRUE(sameGlyph(tile.top, Glyph(176, uint8_t(n(row.r)), uint8_t(n(row.g)), uint8_t(n(row.b)), "")));
      EXPECT_TRUE(sameTile(tile, gasGiantTile(x, 99)));
      EXPECT_EQ(tile.animator, nullptr);
    }
  }
}

TEST_F(PlanetTest, WaterShimmerStepsAtMostOncePerCall) {
  // With the headless clock, time moves only when the test advances it.
  usePlatform(headlessBackend());
  setHeadlessClock(50.0);
  enter(3, 512, 8);
  Tile water = terrainTile(100, 100, 100, 0);
  ASSERT_EQ(water.animator, waterShimmer);
  struct Step { double advance; int phase; };
  // The first call steps even with no time passed, and the second at the same moment does not. A
  // gap of 1000 still counts as one step, and 0.05 is too short for any.
  const Step steps[] = {{0, 1}, {0, 1}, {1000, 2}, {0.05, 2}, {0.1, 3}, {0.2, 4}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.advance);
    advanceHeadlessClock(s.advance);
    Tile shown = waterShimmer(water, 10, -20);
    EXPECT_EQ(waterShimmerPhase(), s.phase);
    // The phase shifts the noise position along both axes; only blue is replaced, which the
    // comparison with blue put back confirms.
    EXPECT_EQ(shown.top.b, fractalNoise(10 + s.phase, -20 + s.phase, 64, 64, 16, 5));
    Tile rest = shown;
    rest.top.b = water.top.b;
    EXPECT_TRUE(sameTile(rest, water));
  }
  // The table above ended at phase 4, so sixty more steps reach 64, which wraps to 0.
  for (int i = 0; i < 60; ++i) {
    advanceHeadlessClock(1);
    waterShimmer(water, 0, 0);
  }
  EXPECT_EQ(waterShimmerPhase(), 0); // 64 steps: round to the start
  resetWaterShimmer();
  EXPECT_EQ(waterShimmerPhase(), 0);
  waterShimmer(water, 0, 0);
  EXPECT_EQ(waterShimmerPhase(), 1); // last time forgotten too
}
