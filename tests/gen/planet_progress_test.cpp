// A planet map entered at once and completed by workers while cells are
// asked for, against the map built at entry: the same cells, asked for at
// any moment, and the same draws after the entry.
// Labels: threads
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "gen/planet_map.h"
#include "gen/planet_pieces.h"
#include "planet_fixture.h"

namespace {
struct AtEntry {
  int32_t columns = 0, rows = 0;
  std::vector<Tile> cells;
  std::vector<double> next; // the shared sequence's next 1,000 draws
};

std::vector<double> nextDraws() {
  std::vector<double> next;
  for (int i = 0; i < 1000; ++i) next.push_back(uniformRandom());
  return next;
}

class ThreadedPlanetMapCompletion : public PlanetFixture {
 protected:
  void TearDown() override {
    stopPlanetMap();
    cancelPlanetPrebuild();
    PlanetFixture::TearDown();
  }

  // The seeds these tests were written with.
  static Body makePlanet(int8_t kind, int32_t width, uint8_t palette) {
    return testPlanet(kind, width, 5550000 + width * 3 + kind, palette);
  }

  AtEntry builtAtEntry(const Body& p) {
    planet = p;
    inTheStarSystem();
    setUpPlanet(planet);
    buildPlanetMap(planet);
    AtEntry e{planetMap.columns, planetMap.rows, {planetMap.cells.begin(), planetMap.cells.end()}, {}};
    e.next = nextDraws();
    return e;
  }
};

void expectCell(const AtEntry& reference, int32_t column, int32_t row) {
  const Tile& want = reference.cells[size_t(column) * size_t(reference.rows) + size_t(row)];
  ASSERT_TRUE(sameTile(planetMapCell(column, row), want)) << "cell " << column << "," << row;
}

// Asks for cells as frames would while the workers run, then for all of them.
void expectCompletedMap(const AtEntry& reference, std::mt19937& moments) {
  ASSERT_EQ(planetMap.columns, reference.columns);
  ASSERT_EQ(planetMap.rows, reference.rows);
  std::uniform_int_distribution<int32_t> column(0, reference.columns - 1), row(0, reference.rows - 1);
  for (int i = 0; i < 200; ++i) expectCell(reference, column(moments), row(moments));
  finishPlanetMap();
  EXPECT_TRUE(planetMapComplete());
  for (int32_t j = 0; j < reference.columns; ++j)
    for (int32_t i = 0; i < reference.rows; ++i) expectCell(reference, j, i);
}

struct Kind {
  int8_t kind;
  int32_t width;
  uint8_t palette;
};
const Kind kinds[] = {{1, 65536, 6}, {1, 16384, 2}, {1, 4096, 4}, {1, 512, 1},
                      {2, 8192, 0},  {2, 512, 0},   {3, 8192, 0}, {3, 1024, 0}};
} // namespace

// Entered with nothing built: the draws right after the entry, with the
// workers still running, are those after a whole build.
TEST_F(ThreadedPlanetMapCompletion, EqualsTheMapBuiltAtEntryForEveryKind) {
  std::mt19937 moments(1234);
  for (const Kind& k : kinds) {
    const Body p = makePlanet(k.kind, k.width, k.palette);
    const AtEntry reference = builtAtEntry(p);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << " width " << k.width << " round " << round);
      inTheStarSystem();
      setUpPlanet(planet);
      enterPlanetMap(planet, space.extent);
      EXPECT_EQ(nextDraws(), reference.next);
      std::this_thread::sleep_for(std::chrono::microseconds(moments() % 3000));
      // The main thread reseeds the shared tables meanwhile, as going up does.
      seedPermutationTables(777, 8);
      expectCompletedMap(reference, moments);
    }
  }
}

// The entry comes at some moment of a build started ahead: it takes the
// rows already built and has the rest completed, never waiting for the build.
TEST_F(ThreadedPlanetMapCompletion, TakesOverABuildStartedAheadAtAnyMoment) {
  if (!threadsAvailable) GTEST_SKIP() << "no thread to build ahead on";
  std::mt19937 moments(4321);
  for (const Kind& k : kinds) {
    const Body p = makePlanet(k.kind, k.width, k.palette);
    const AtEntry reference = builtAtEntry(p);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << " width " << k.width << " round " << round);
      resizePlanetMap(0, 0);
      inTheStarSystem();
      prebuildPlanetMap(p, space.extent);
      std::this_thread::sleep_for(std::chrono::microseconds(moments() % 20000));
      setUpPlanet(planet);
      ASSERT_TRUE(installPrebuiltPlanetMap(planet, space.extent));
      EXPECT_FALSE(planetPrebuildRunning());
      EXPECT_EQ(nextDraws(), reference.next);
      expectCompletedMap(reference, moments);
    }
  }
}

// Leaving for another planet while the map is being completed gives the
// completion up; the next entry is whole again.
TEST_F(ThreadedPlanetMapCompletion, AnotherEntryGivesTheCompletionUp) {
  const Body first = makePlanet(1, 65536, 3), second = makePlanet(3, 4096, 0);
  std::mt19937 moments(99);
  const AtEntry reference = builtAtEntry(second);
  planet = first;
  setUpPlanet(planet);
  enterPlanetMap(planet, space.extent);
  EXPECT_FALSE(planetMapComplete());
  planet = second;
  inTheStarSystem();
  setUpPlanet(planet);
  enterPlanetMap(planet, space.extent);
  EXPECT_EQ(nextDraws(), reference.next);
  expectCompletedMap(reference, moments);
}

// Every terrain sample takes exactly one jitter draw, whatever it shows: the
// completion's draw positions rest on it. The inputs cross every threshold
// of the terrain rules.
TEST(PlanetMapDraws, EveryTerrainTileDrawsItsTopAndNoGround) {
  const uint8_t wet[] = {0, 40, 41, 50, 51, 79, 80, 99, 100, 150, 151, 255};
  const uint8_t green[] = {0, 128, 129, 255};
  for (double seed : {1.0, 77.0, 123456.0}) {
    buildTerrainClasses(seed);
    for (int e = 0; e < 256; ++e)
      for (int t = 0; t < 256; ++t)
        for (uint8_t m : wet)
          for (uint8_t v : green) {
            const Tile tile = terrainTile(uint8_t(e), uint8_t(t), m, v);
            ASSERT_TRUE(tile.top.symbol != 0 && tile.ground.symbol == 0)
                << "seed " << seed << " e " << e << " t " << t << " m " << int(m) << " v " << int(v);
          }
  }
  Body rocky;
  rocky.kind = 2;
  EXPECT_EQ(planetMapDraws(rocky, 64, 32), 64u * 32u * 16u);
  Body giant;
  giant.kind = 1;
  EXPECT_EQ(planetMapDraws(giant, 512, 256), 0u);
}
