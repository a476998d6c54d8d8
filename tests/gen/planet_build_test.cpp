// The planet map built on several threads against a plain build on one: the
// same cells, and the shared sequence left at the same place.
// Labels: threads
#include <algorithm>
#include <thread>
#include <vector>

#include "base/rounding.h"
#include "gen/planet_map.h"
#include "gen/planet_pieces.h"
#include "gen/planet_sample.h"
#include "planet_fixture.h"

namespace {
class ThreadedPlanetMap : public PlanetFixture {
 protected:
  void TearDown() override {
    resetPlanetBuildSettings();
    PlanetFixture::TearDown();
  }
};

struct Built {
  std::vector<Tile> cells;
  double next; // the shared sequence's next draw after the build
};

// The build read plainly: rows, columns, then 16 planetMapTile samples each.
Built plainBuild(const Body& planet) {
  resizePlanetMap(planet.width / 128, planet.height / 128);
  std::vector<Tile> cells(planetMap.cells.size());
  for (int32_t i = 0; i < planetMap.rows; ++i)
    for (int32_t j = 0; j < planetMap.columns; ++j) {
      int sum[3] = {0, 0, 0};
      for (int a : {1, 33, 65, 97})
        for (int b : {1, 33, 65, 97}) {
          Tile s = planetMapTile(j * 128 + b, i * 128 + a);
          sum[0] += s.top.r, sum[1] += s.top.g, sum[2] += s.top.b;
        }
      Glyph top(176, roundLowByte(sum[0] / 16.0), roundLowByte(sum[1] / 16.0),
                roundLowByte(sum[2] / 16.0), "planet");
      cells[size_t(j) * planetMap.rows + i] = Tile(top, Glyph(), 0, planetRotation);
    }
  return {cells, uniformRandom()};
}

Built threadedBuild(const Body& planet, int threads) {
  setPlanetBuildThreads(threads);
  buildPlanetMap(planet);
  return {{planetMap.cells.begin(), planetMap.cells.end()}, uniformRandom()};
}

void expectSameBuild(const Built& plain, const Built& threaded) {
  ASSERT_EQ(plain.cells.size(), threaded.cells.size());
  for (size_t i = 0; i < plain.cells.size(); ++i)
    ASSERT_TRUE(sameTile(plain.cells[i], threaded.cells[i])) << "cell " << i;
  EXPECT_EQ(plain.next, threaded.next);
}
} // namespace

TEST_F(ThreadedPlanetMap, EqualsThePlainBuildForEveryKind) {
  struct Row { int8_t kind; int32_t width; uint8_t palette; };
  // 512 wide has two rows: fewer than the threads asked for.
  const Row rows[] = {{1, 512, 4},  {1, 16384, 6}, {2, 512, 0},
                      {2, 4096, 0}, {3, 1024, 0},  {3, 8192, 0}};
  for (const Row& r : rows) {
    enter(r.kind, r.width, 1677722102 + r.width, r.palette);
    generatorSources.planet = &planet;
    const Built plain = plainBuild(planet);
    for (int threads : {1, 2, 64}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << " width " << r.width << " threads "
                                      << threads);
      setUpPlanet(planet); // the same start as the plain build had
      expectSameBuild(plain, threadedBuild(planet, threads));
    }
  }
}

TEST_F(ThreadedPlanetMap, DrawsOnlyForTheLayersEachSampleHas) {
  // Terrain classes with empty symbols draw nothing (mountains always draw),
  // so samples cost one draw or none, in an order only the terrain knows.
  enter(3, 2048, 31337);
  const size_t samples = size_t(16) * 8 * 16;
  for (int emptied : {2, 21}) {
    SCOPED_TRACE(testing::Message() << emptied << " classes emptied");
    if (emptied == 2) terrainClasses[5].symbol = terrainClasses[2].symbol = 0;
    else resetStaticTables();
    reseedRandom(planet.seed);
    const Built plain = plainBuild(planet);
    size_t draws = 0;
    reseedRandom(planet.seed);
    while (draws <= samples && uniformRandom() != plain.next) ++draws;
    EXPECT_LT(draws, samples);
    EXPECT_GT(draws, 0u);
    for (int threads : {1, 3}) {
      SCOPED_TRACE(threads);
      reseedRandom(planet.seed);
      expectSameBuild(plain, threadedBuild(planet, threads));
    }
  }
}

TEST_F(ThreadedPlanetMap, ThreadCountFollowsTheSettingCoresAndMapSize) {
  const int cores = planetBuildCores();
  ASSERT_GE(cores, 1);
  struct Row { int setting; int32_t columns, rows; int expected; };
  const Row rows[] = {
      {0, 512, 256, cores},        {-3, 512, 256, cores},
      {0, 4, 2, 1},                {0, 32, 16, std::min(cores, 2)},  // two threads' worth
      {1, 512, 256, 1},            {2, 512, 256, std::min(cores, 2)},
      {64, 4, 2, std::min(cores, 2)}, {5000, 1025, 1025, cores},
      {0, 0, 0, 1},                {3, 5, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.setting << " for " << r.columns << " x " << r.rows);
    setPlanetBuildThreads(r.setting);
    EXPECT_EQ(planetBuildThreads(r.columns, r.rows), std::min(r.expected, std::max(1, r.rows)));
  }
  setPlanetBuildThreads(1);
  resetPlanetBuildSettings();
  EXPECT_EQ(planetBuildThreads(512, 256), cores);
}
