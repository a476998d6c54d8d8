// A flown orbit entry with the planet map built ahead while the craft was in
// the star system, against the same entry building it at once.
// Labels: threads
#include <chrono>
#include <thread>
#include <vector>

#include "gen/planet.h"
#include "gen/planet_map.h"
#include "nav/levels.h"
#include "nav/foresight.h"
#include "nav_fixture.h"

using namespace navtest;

namespace {
struct Entry {
  int32_t columns = 0, rows = 0;
  std::vector<Tile> cells;
  std::vector<double> next; // the shared sequence's next 1,000 draws
};

struct OrbitEntryForeseen : NavTest {
  void TearDown() override { cancelPlanetPrebuild(); }

  // Standing on the planet's cell in its system for one step, then Space or
  // a goto into its orbit from there.
  Entry enter(const SystemPlanet& p, bool foreseen, bool byGoto) {
    freshWorld();
    EXPECT_TRUE(go(p.path()));
    step({});
    if (foreseen) {
      while (planetPrebuildRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      cancelPlanetPrebuild();
    }
    const uint64_t installed = planetPrebuildsInstalled();
    if (byGoto) EXPECT_TRUE(go(p.path() + "#-1,-1"));
    else step({KeySpace});
    EXPECT_EQ(worldState.level, Orbit);
    EXPECT_EQ(planetPrebuildsInstalled(), installed + (foreseen ? 1 : 0));
    finishPlanetMap();
    Entry e{planetMap.columns, planetMap.rows, {planetMap.cells.begin(), planetMap.cells.end()}, {}};
    for (int i = 0; i < 1000; ++i) e.next.push_back(uniformRandom());
    return e;
  }
};

void expectSameEntry(const Entry& atOnce, const Entry& foreseen) {
  ASSERT_GT(atOnce.cells.size(), 0u);
  ASSERT_EQ(foreseen.columns, atOnce.columns);
  ASSERT_EQ(foreseen.rows, atOnce.rows);
  ASSERT_EQ(foreseen.cells.size(), atOnce.cells.size());
  for (size_t i = 0; i < atOnce.cells.size(); ++i) {
    const Tile &a = atOnce.cells[i], &b = foreseen.cells[i];
    ASSERT_TRUE(a.top.r == b.top.r && a.top.g == b.top.g && a.top.b == b.top.b &&
                a.top.symbol == b.top.symbol && a.top.name == b.top.name && a.animator == b.animator)
        << "cell " << i;
  }
  EXPECT_EQ(foreseen.next, atOnce.next);
}
} // namespace

// Space, a goto and a bookmark (a goto too) take the same door into orbit.
TEST_F(OrbitEntryForeseen, GivesTheMapAndDrawsOfAnEntryBuildingItAtOnce) {
  for (const auto* p : {&smallPlanet(), &giantPlanet()}) {
    ASSERT_TRUE(*p) << "no such planet near the start";
    for (bool byGoto : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << int((*p)->body.kind) << " width "
                                      << (*p)->body.width << (byGoto ? ", goto" : ", Space"));
      const Entry atOnce = enter(**p, false, byGoto);
      expectSameEntry(atOnce, enter(**p, true, byGoto));
      if (byGoto) expectSameEntry(atOnce, enter(**p, false, false));
    }
  }
}

// Leaving the system gives the build up: nothing is left running or kept.
TEST_F(OrbitEntryForeseen, LeavingTheSystemGivesTheBuildUp) {
  const auto& p = giantPlanet();
  ASSERT_TRUE(p);
  freshWorld();
  ASSERT_TRUE(go(p->path()));
  step({});
  EXPECT_TRUE(planetPrebuildRunning());
  worldState.level = Interstellar;
  foreseeOrbitEntry(ship);
  EXPECT_FALSE(planetPrebuildRunning());
  EXPECT_FALSE(installPrebuiltPlanetMap(p->body, worldState.interstellar.extent));
}

// Back in the same orbit, the map kept from the first visit is taken: no
// build ahead, the same cells and the same draws after.
TEST_F(OrbitEntryForeseen, ComingBackTakesTheKeptMap) {
  const auto& p = giantPlanet();
  ASSERT_TRUE(p);
  const Entry first = enter(*p, false, false);
  step({}); // the finished map is kept
  step({KeyCtrl, KeyX});
  ASSERT_EQ(worldState.level, SolarSystem);
  step({});
  EXPECT_FALSE(planetPrebuildRunning());
  const uint64_t installed = planetPrebuildsInstalled();
  step({KeySpace});
  ASSERT_EQ(worldState.level, Orbit);
  EXPECT_EQ(planetPrebuildsInstalled(), installed);
  finishPlanetMap();
  Entry again{planetMap.columns, planetMap.rows, {planetMap.cells.begin(), planetMap.cells.end()}, {}};
  for (int i = 0; i < 1000; ++i) again.next.push_back(uniformRandom());
  expectSameEntry(first, again);
}

// At rest, the planets the bookmarks lead to are built ahead and kept; the
// jump then builds nothing and gives the map and draws of a build at entry.
TEST_F(OrbitEntryForeseen, BookmarkedPlanetsAreBuiltAheadAtRest) {
  const auto& p = giantPlanet();
  ASSERT_TRUE(p);
  const Entry atOnce = enter(*p, false, true);
  freshWorld();
  resetBookmarks();
  bookmarks.entries[3] = p->path() + "#-1,-1";
  const int32_t extent = worldState.interstellar.extent;
  ship.speed = 5;
  foreseeOrbitEntry(ship);
  EXPECT_FALSE(planetPrebuildRunning()) << "a moving craft is not idle";
  ship.speed = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!planetMapKept(p->body, extent) && std::chrono::steady_clock::now() < deadline) {
    step({});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(planetMapKept(p->body, extent));
  const uint64_t installed = planetPrebuildsInstalled();
  ASSERT_TRUE(go(bookmarks.entries[3]));
  EXPECT_EQ(planetPrebuildsInstalled(), installed);
  finishPlanetMap();
  Entry jumped{planetMap.columns, planetMap.rows, {planetMap.cells.begin(), planetMap.cells.end()}, {}};
  for (int i = 0; i < 1000; ++i) jumped.next.push_back(uniformRandom());
  expectSameEntry(atOnce, jumped);
  resetBookmarks();
}
