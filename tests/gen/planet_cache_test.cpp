// Finished planet maps kept and given back: the same cells and draws as a
// build at entry, only for the very planet, and within the bound.
// Labels: threads
#include <vector>

#include "gen/planet_cache.h"
#include "gen/planet_map.h"
#include "planet_fixture.h"

namespace {
struct Entered {
  std::vector<Tile> cells;
  std::vector<double> next; // the shared sequence's next 1,000 draws
};

// The map is finished before the draws, so that they start where the whole build leaves the
// sequence. Taking them moves the shared sequence on, so a caller has to set the planet up again
// before another build.
Entered entered() {
  finishPlanetMap();
  Entered e{{planetMap.cells.begin(), planetMap.cells.end()}, {}};
  for (int i = 0; i < 1000; ++i) e.next.push_back(uniformRandom());
  return e;
}

class ThreadedPlanetMapCache : public PlanetFixture {
 protected:
  void TearDown() override {
    // Building is stopped before the cache is emptied and the base fixture torn down, so no work
    // on a map carries over into the next test.
    stopPlanetMap();
    clearPlanetMapCache();
    PlanetFixture::TearDown();
  }


  // Entering orbit as navigation does, the map completed while playing.
  void enterAndComplete(const Body& p) {
    planet = p;
    setUpPlanet(planet);
    enterPlanetMap(planet, space.extent);
    // A map is kept only once it is complete, so finishing has to come before keeping.
    finishPlanetMap();
    keepCompletedPlanetMap();
  }
};
} // namespace

TEST_F(ThreadedPlanetMapCache, GivesBackTheMapAndDrawsOfABuildAtEntry) {
  for (const Body& p : {testPlanet(1, 32768, 7001, 5), testPlanet(2, 4096, 7002, 0),
                        testPlanet(3, 8192, 7003, 0)}) {
    SCOPED_TRACE(testing::Message() << "kind " << int(p.kind) << " width " << p.width);
    planet = p;
    setUpPlanet(planet);
    buildPlanetMap(planet);
    const Entered atEntry = entered();
    enterAndComplete(p);
    ASSERT_TRUE(planetMapKept(planetMapKey(p, space.extent)));
    resizePlanetMap(3, 3); // another planet's map in between
    seedPermutationTables(4242, 8);
    setUpPlanet(planet);
    ASSERT_TRUE(installKeptPlanetMap(planet, space.extent));
    for (int32_t j = 0; j < planetMap.columns; j += 5) // as frames ask, before any worker
      ASSERT_TRUE(sameTile(planetMapCell(j, j % planetMap.rows),
                           atEntry.cells[size_t(j) * size_t(planetMap.rows) + size_t(j % planetMap.rows)]));
    const Entered again = entered();
    ASSERT_EQ(again.cells.size(), atEntry.cells.size());
    for (size_t i = 0; i < atEntry.cells.size(); ++i)
      ASSERT_TRUE(sameTile(again.cells[i], atEntry.cells[i])) << "cell " << i;
    EXPECT_EQ(again.next, atEntry.next);
  }
}

// Any one input different is another map.
TEST_F(ThreadedPlanetMapCache, ReusesAMapOnlyWhenEveryInputMatches) {
  const Body kept = testPlanet(1, 4096, 8100, 2);
  enterAndComplete(kept);
  struct Case {
    const char* name;
    Body body;
    int32_t extent;
  };
  Body seed = kept, kind = kept, size = kept, palette = kept;
  seed.seed += 1;
  kind.kind = 3;
  size.width = 8192, size.height = 4096;
  palette.palette = 3;
  const Case cases[] = {{"seed", seed, space.extent},    {"kind", kind, space.extent},
                        {"size", size, space.extent},    {"palette", palette, space.extent},
                        {"wrap", kept, space.extent / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resizePlanetMap(3, 3);
    planet = c.body;
    setUpPlanet(planet);
    EXPECT_FALSE(installKeptPlanetMap(planet, c.extent));
    EXPECT_EQ(planetMap.columns, 3);
  }
  planet = kept;
  setUpPlanet(planet);
  EXPECT_TRUE(installKeptPlanetMap(planet, space.extent));
}

// Past the bound the least recently used maps go; one just used stays.
TEST_F(ThreadedPlanetMapCache, StaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
  const size_t widest = size_t(512) * 256 * 3;
  const Body first = testPlanet(1, 65536, 9000, 1);
  keepPlanetMap(planetMapKey(first, space.extent), std::vector<uint8_t>(widest, 1));
  const Body second = testPlanet(1, 65536, 9001, 1);
  keepPlanetMap(planetMapKey(second, space.extent), std::vector<uint8_t>(widest, 2));
  planet = first;
  setUpPlanet(planet);
  ASSERT_TRUE(installKeptPlanetMap(planet, space.extent)); // first is now the most recent
  for (int i = 2; i < 200; ++i) {
    keepPlanetMap(planetMapKey(testPlanet(1, 65536, 9000 + i, 1), space.extent),
                  std::vector<uint8_t>(widest, uint8_t(i)));
    ASSERT_LE(planetMapCacheBytes(), planetMapCacheLimit);
    if (i == planetMapCacheLimit / widest) {
      EXPECT_TRUE(planetMapKept(planetMapKey(first, space.extent)));
      EXPECT_FALSE(planetMapKept(planetMapKey(second, space.extent)));
    }
  }
  EXPECT_GT(planetMapCacheBytes(), planetMapCacheLimit - widest);
  EXPECT_FALSE(planetMapKept(planetMapKey(first, space.extent)));
}
