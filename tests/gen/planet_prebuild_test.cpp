// A planet map built ahead on its own thread and installed at the orbit
// entry, against the build at entry: the same cells and the same draws after.
// Labels: threads
#include <chrono>
#include <thread>
#include <vector>

#include "gen/planet_map.h"
#include "gen/planet_pieces.h"
#include "planet_fixture.h"

namespace {
class PlanetPrebuild : public PlanetFixture {
 protected:
  void SetUp() override {
    PlanetFixture::SetUp();
    resetPlanetBuildSettings();
  }
  void TearDown() override {
    cancelPlanetPrebuild();
    PlanetFixture::TearDown();
  }

  // The seeds these tests were written with.
  static Body makePlanet(int8_t kind, int32_t width, uint8_t palette) {
    return testPlanet(kind, width, 98765400 + width + kind, palette);
  }

};

struct Entered {
  int32_t columns = 0, rows = 0;
  std::vector<Tile> cells;
  std::vector<double> next; // the shared sequence's next 1,000 draws
};

Entered entered() {
  finishPlanetMap();
  Entered e{planetMap.columns, planetMap.rows, {planetMap.cells.begin(), planetMap.cells.end()}, {}};
  for (int i = 0; i < 1000; ++i) e.next.push_back(uniformRandom());
  return e;
}

void expectSameEntry(const Entered& atEntry, const Entered& prebuilt) {
  ASSERT_EQ(prebuilt.columns, atEntry.columns);
  ASSERT_EQ(prebuilt.rows, atEntry.rows);
  ASSERT_EQ(prebuilt.cells.size(), atEntry.cells.size());
  for (size_t i = 0; i < atEntry.cells.size(); ++i)
    ASSERT_TRUE(sameTile(prebuilt.cells[i], atEntry.cells[i])) << "cell " << i;
  EXPECT_EQ(prebuilt.next, atEntry.next);
}

void waitUntilBuilt() {
  while (planetPrebuildRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

TEST_F(PlanetPrebuild, InstallsTheMapAndDrawsOfABuildAtEntry) {
  struct Row { int8_t kind; int32_t width; uint8_t palette; };
  const Row rows[] = {{1, 16384, 1}, {1, 16384, 5}, {1, 512, 3}, {2, 512, 0},
                      {2, 4096, 0},  {3, 1024, 0},  {3, 8192, 0}};
  for (const Row& r : rows) {
    const Body p = makePlanet(r.kind, r.width, r.palette);
    planet = p;
    inTheStarSystem();
    setUpPlanet(planet);
    buildPlanetMap(planet);
    const Entered atEntry = entered();
    for (bool finishedFirst : {true, false}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << " width " << r.width
                                      << (finishedFirst ? ", finished" : ", entered at once"));
      resizePlanetMap(0, 0);
      inTheStarSystem();
      prebuildPlanetMap(p, space.extent);
      if (finishedFirst) {
        // The main thread changes tables and draws meanwhile, as frames do.
        seedPermutationTables(777, 8);
        for (int i = 0; i < 500; ++i) uniformRandom();
        waitUntilBuilt();
      }
      setUpPlanet(planet);
      ASSERT_TRUE(installPrebuiltPlanetMap(planet, space.extent));
      expectSameEntry(atEntry, entered());
    }
  }
}

// The widest giant takes long enough that the entry surely comes first: it
// takes the build over instead of waiting for it.
TEST_F(PlanetPrebuild, AnEntryBeforeTheBuildEndsTakesItOver) {
  const Body p = makePlanet(1, 65536, 6);
  planet = p;
  inTheStarSystem();
  setUpPlanet(planet);
  buildPlanetMap(planet);
  const Entered atEntry = entered();
  resizePlanetMap(0, 0);
  inTheStarSystem();
  prebuildPlanetMap(p, space.extent);
  setUpPlanet(planet);
  EXPECT_TRUE(planetPrebuildRunning());
  ASSERT_TRUE(installPrebuiltPlanetMap(planet, space.extent));
  EXPECT_FALSE(planetPrebuildRunning());
  expectSameEntry(atEntry, entered());
}

// Another planet's map, one given up, or one for another wrap must never be
// installed: the entry then builds as it would without, from an untouched sequence.
TEST_F(PlanetPrebuild, InstallsNothingButTheBuildOfThatPlanet) {
  const Body built = makePlanet(3, 1024, 0);
  Body other = built;
  other.seed += 1;
  struct Case {
    const char* name;
    Body entered;
    int32_t extent;
    bool cancel;
  };
  const Case cases[] = {{"another planet", other, space.extent, false},
                        {"another wrap", built, space.extent / 2, false},
                        {"given up", built, space.extent, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prebuildPlanetMap(built, space.extent);
    if (c.cancel) cancelPlanetPrebuild();
    waitUntilBuilt();
    resizePlanetMap(3, 3);
    planet = c.entered;
    setUpPlanet(planet);
    const uint64_t installed = planetPrebuildsInstalled();
    EXPECT_FALSE(installPrebuiltPlanetMap(planet, c.extent));
    EXPECT_EQ(planetPrebuildsInstalled(), installed);
    EXPECT_EQ(planetMap.columns, 3);
    reseedRandom(planet.seed);
    const double first = uniformRandom();
    setUpPlanet(planet);
    EXPECT_EQ(uniformRandom(), first);
    cancelPlanetPrebuild();
  }
}
