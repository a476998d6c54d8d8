// Kept planet-map noise and shimmer values against the direct calls they
// stand for, on random cells, colliding slots, odd arguments and after the
// tables or the planet change; the calls for a row of cells against those
// for one.
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

#include "gen/planet_sample.h"
#include "planet_fixture.h"

namespace {
class KeptSamples : public PlanetFixture {
 protected:
  void SetUp() override {
    PlanetFixture::SetUp();
    resetPlanetSampleTables();
  }
};

bool sameSample(const TerrainSample& a, const TerrainSample& b) {
  return a.elevation == b.elevation && a.temperature == b.temperature && a.humidity == b.humidity &&
         a.vegetation == b.vegetation;
}

uint8_t plainShimmer(int32_t x, int32_t y, uint16_t phase) {
  return fractalNoise(double(x) + phase, double(y) + phase, 64, 64, 16, 5);
}
} // namespace

TEST_F(KeptSamples, TerrainEqualsTheDirectNoise) {
  std::mt19937 pick(7);
  struct Shape { int8_t kind; int32_t width; double seed; };
  // Each step changes the tables, the size or the kind under the kept values.
  const Shape shapes[] = {{3, 2048, 11}, {3, 2048, 12}, {3, 4096, 12}, {2, 4096, 12}, {3, 512, 12}};
  double tablesSeed = -1;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << int(s.kind) << " " << s.width << " seed " << s.seed);
    if (s.seed != tablesSeed) seedPermutationTables(s.seed, 8);
    tablesSeed = s.seed;
    const PlanetShape shape{s.width, s.width / 2, s.kind};
    for (int n = 0; n < 3000; ++n) {
      // A small patch is asked for again and again; its slots collide with
      // cells 128 apart.
      int32_t column = int32_t(pick() % 200), row = int32_t(pick() % 200);
      if (n % 3 == 0) column = int32_t(pick() % uint32_t(shape.width));
      if (n % 5 == 0) row = int32_t(pick() % uint32_t(shape.height));
      row %= shape.height;
      ASSERT_TRUE(sameSample(keptTerrainSample(shape, column, row), terrainSample(shape, column, row)))
          << column << "," << row;
    }
  }
}

// A whole build samples by rows, the frames cell by cell: every palette's
// bands, black ones included, and every terrain kind must agree.
TEST_F(KeptSamples, RowsEqualTheValuesOfOneCell) {
  seedPermutationTables(31, 8);
  const double xs[] = {0, 1, 97, 1023, 2047, 4095};
  constexpr size_t count = std::size(xs);
  for (uint8_t palette = 0; palette <= 7; ++palette) {
    SCOPED_TRACE(testing::Message() << "palette " << int(palette));
    BandColour row[count];
    gasGiantBandRow(sharedPlanetNoise(), xs, 4001, count, 4096, palette, row);
    for (size_t i = 0; i < count; ++i) {
      const BandColour one = gasGiantBands(xs[i], 4001, 4096, palette);
      EXPECT_EQ(row[i].r, one.r) << xs[i];
      EXPECT_EQ(row[i].g, one.g) << xs[i];
      EXPECT_EQ(row[i].b, one.b) << xs[i];
    }
  }
  for (int8_t kind : {int8_t(RockyPlanet), int8_t(GaiaPlanet)}) {
    SCOPED_TRACE(testing::Message() << "kind " << int(kind));
    const PlanetShape shape{4096, 2048, kind};
    for (int32_t y : {0, 700, 1024, 2047}) {
      TerrainSample row[count];
      terrainSampleRow(sharedPlanetNoise(), shape, xs, count, y, row);
      for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(sameSample(row[i], terrainSample(shape, int32_t(xs[i]), y))) << xs[i] << "," << y;
    }
  }
}

TEST_F(KeptSamples, PlanetMapTileDrawsAndShowsAsBefore) {
  enter(3, 1024, 4711);
  const int32_t cells[][2] = {{5, 5}, {133, 5}, {5, 133}, {-1, -1}, {1023, 511}, {-1025, 2000},
                              {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2) terrainClasses[0].r ^= 0x55, terrainClasses[5].g ^= 0x55; // classes are read each call
    for (const auto& c : cells) {
      SCOPED_TRACE(testing::Message() << "pass " << pass << " at " << c[0] << "," << c[1]);
      reseedRandom(pass);
      Tile kept = planetMapTile(c[0], c[1]);
      double next = uniformRandom();
      reseedRandom(pass);
      int32_t column = wrapCoordinate(c[0], 1024), row = wrapCoordinate(c[1], 512);
      TerrainSample s = terrainSample({1024, 512, 3}, column, row);
      Tile plain = terrainTile(s.elevation, s.temperature, s.humidity, s.vegetation);
      jitterTile(plain, 25);
      EXPECT_TRUE(sameTile(kept, plain));
      EXPECT_EQ(next, uniformRandom());
    }
  }
}

TEST_F(KeptSamples, ShimmerEqualsTheDirectNoise) {
  constexpr int32_t big = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  struct Row { int32_t x, y; uint16_t phase; };
  const Row edges[] = {{0, 0, 0},        {63, 64, 63},      {-1, 5, 0},         {-1, 5, 1},
                       {-64, -63, 63},   {big, 3, 0},       {big - 63, 3, 63},  {big, big, 1},
                       {3, big - 1, 2},  {least, least, 63}, {least, 0, 0},     {100, 200, 64},
                       {100, 200, 65535}, {big - 70000, 0, 65535}, {big, 5, 2},
                       {5, big - 10, 60}, {big - 1, big - 2, 63}, {big - 65534, 7, 65535}};
  std::mt19937 pick(99);
  for (double seed : {1.0, 2.0}) {
    SCOPED_TRACE(seed);
    seedPermutationTables(seed, 8); // the kept table must follow the new generation
    for (const Row& r : edges) {
      SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " phase " << r.phase);
      EXPECT_EQ(shimmerNoise(r.x, r.y, r.phase), plainShimmer(r.x, r.y, r.phase));
    }
    for (int n = 0; n < 20000; ++n) {
      int32_t x = int32_t(pick()), y = int32_t(pick());
      if (n % 2) x %= 300, y %= 300; // near the origin, both signs
      uint16_t phase = uint16_t(n % 4 == 3 ? pick() : pick() % 64);
      ASSERT_EQ(shimmerNoise(x, y, phase), plainShimmer(x, y, phase)) << x << "," << y << " " << phase;
    }
  }
}

// Each value is kept only while the tables it reads stay: rebuilding any one
// of them alone must show in the next answers.
TEST_F(KeptSamples, FollowEveryTableTheyReadOneAtATime) {
  seedPermutationTables(21, 8);
  const PlanetShape shape{2048, 1024, 3};
  auto agree = [&] {
    for (int32_t column = 0; column < 40; ++column)
      for (int32_t row = 0; row < 40; ++row) {
        if (!sameSample(keptTerrainSample(shape, column, row), terrainSample(shape, column, row)))
          return false;
        if (shimmerNoise(column, row, 7) != plainShimmer(column, row, 7)) return false;
      }
    return true;
  };
  ASSERT_TRUE(agree());
  for (int table = 1; table <= 8; ++table) {
    SCOPED_TRACE(table);
    buildPermutationTable(100 + table, table);
    EXPECT_TRUE(agree());
  }
}
