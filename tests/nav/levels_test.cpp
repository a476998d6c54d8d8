// Going down and up between the levels, and the rules at the level edges.
#include <cmath>
#include <numbers>
#include <optional>

#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/surface.h"
#include "nav/levels.h"
#include "noise/random.h"
#include "nav_fixture.h"

using namespace navtest;

namespace {

// Checks how the craft changes level: Space goes down, Ctrl+X goes up, and crossing an edge wraps,
// leaves the level or loads the next landing area. A test places the craft with go(), whose path
// adds one cell per level (space, system, orbit, planet map, landing area), or sets the level and
// position by hand. One step then runs the rules, and the helpers compare the global world state,
// ship, grid and message history with what is wanted. Because that state is global, tests that
// loop over rows call freshWorld() before each row.
struct LevelTest : NavTest {
  // Call this once the craft has arrived, since the wanted origin is worked out from its present
  // position. The mask shows the direction: inverseRadialMask on the way down, radialMask on the
  // way up, and null when walking between landing areas.
  void expectView(TileGenerator generator, TransitionMask mask) {
    EXPECT_EQ(grid->generator, generator);
    EXPECT_EQ(grid->originX, int32_t(std::nearbyint(ship.x)));
    EXPECT_EQ(grid->originY, int32_t(std::nearbyint(ship.y)));
    EXPECT_EQ(grid->stale, 255);
    EXPECT_EQ(levelBlend.transitionMask, mask);
    EXPECT_EQ(worldState.changed, -1);
  }
  // The positions are compared exactly, which works because a level change leaves the craft on
  // whole cell numbers.
  void expectAt(int level, double x, double y) {
    EXPECT_EQ(worldState.level, level);
    EXPECT_EQ(ship.x, x);
    EXPECT_EQ(ship.y, y);
  }
  void expectMarker(int32_t x, int32_t y) {
    EXPECT_EQ(ship.markerX, x);
    EXPECT_EQ(ship.markerY, y);
  }
};

bool smallGaia(const Body& b) { return b.kind == GaiaPlanet && b.width <= 1024; }

} // namespace

TEST_F(LevelTest, GalaxyMapSpaceInsideTheDensityMapOnly) {
  struct Row {
    int32_t x, y;
    bool enters;
    double wantX, wantY;
  };
  // One galaxy cell spans 104857.6 interstellar cells, so 40 becomes 4194304 and 80 becomes
  // 8388608. Cell 80 is still accepted, while 81 and -1 are refused.
  const Row rows[] = {
      {40, 40, true, 4194304, 4194304}, {0, 80, true, 0, 8388608},
      {81, 10, false, 0, 0},            {10, -1, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(cellText(row.x, row.y));
    freshWorld();
    worldState.level = GalaxyMap;
    updateLevelExtents(worldState);
    ship.x = row.x;
    ship.y = row.y;
    // The edge rule keeps the craft's own cell on the map, so the bounds are
    // probed on the level change itself.
    events = NavEvents();
    EXPECT_EQ(goDown(ship, *grid, row.x, row.y, events), row.enters);
    // The level change was called directly, not through step(), so its events have to be put into
    // the history here.
    history.add(events);
    if (!row.enters) {
      expectAt(GalaxyMap, row.x, row.y);
      EXPECT_EQ(history.message(), "");
      continue;
    }
    expectAt(Interstellar, row.wantX, row.wantY);
    expectView(interstellarTile, inverseRadialMask);
    expectMarker(-100, -100);
    EXPECT_EQ(history.message(), "Jumping to designated galaxy location");
  }
}

TEST_F(LevelTest, CtrlXFromTheStartLocationRoundsOntoTheGalaxyMap) {
  // Divided by 104857.6 these give about 40.0001 and 39.9999. Rounding takes both to 40, where
  // cutting off the fraction would give 39 for y.
  ASSERT_TRUE(go("4194312,4194292"));
  ship.heading = 1.0;
  step({KeyCtrl, KeyX});
  expectAt(GalaxyMap, 40, 40);
  expectView(galaxyMapTile, radialMask);
  expectMarker(40, 40);
  EXPECT_EQ(worldState.levelWidth[GalaxyMap], 80);
  EXPECT_EQ(ship.heading, 1.0);
  EXPECT_EQ(history.message(), "Entering trans-galactic navigation mode");
}

TEST_F(LevelTest, SpaceWithoutAStarSystemDoesNothing) {
  auto [x, y] = interstellarCell(false);
  ASSERT_TRUE(go(cellText(x, y)));
  // Reset after go(), so that the check below sees only what the key press does.
  worldState.changed = 0;
  step({KeySpace});
  expectAt(Interstellar, x, y);
  EXPECT_EQ(worldState.changed, 0);
  EXPECT_EQ(history.message(), "");
  EXPECT_TRUE(navigation.actionTimer.enabled); // restarted all the same
}

TEST_F(LevelTest, IntoAStarSystemAndOutAgain) {
  auto [x, y] = interstellarCell(true);
  ASSERT_TRUE(go(cellText(x, y)));
  ship.speed = 1; // braking to rest enters in the same step
  navigation.thrustersOnline = true;
  step({KeySpace}, 0.1);
  expectAt(SolarSystem, 512, 512);
  expectView(starSystemTile, inverseRadialMask);
  EXPECT_EQ(worldState.starSystem.x, x);
  EXPECT_EQ(worldState.starSystem.y, y);
  EXPECT_EQ(worldState.levelWidth[SolarSystem], 1024);
  EXPECT_EQ(history.message(), "Entering solar system");

  // The position inside the system says nothing about where the system lies; the way out has to
  // come from the cell kept in worldState.starSystem.
  step({KeyCtrl, KeyX});
  expectAt(Interstellar, x, y);
  expectView(interstellarTile, radialMask);
  expectMarker(x, y);
  EXPECT_EQ(history.message(), "Entering inter-stellar navigation mode");
}

TEST_F(LevelTest, SpaceWhileMovingOnlyRestartsTheTimer) {
  auto [x, y] = interstellarCell(true);
  ASSERT_TRUE(go(cellText(x, y)));
  navigation.thrustersOnline = true;
  // Too fast to be braked to rest within 0.01, so the craft must stay on its level.
  ship.speed = 20;
  step({KeySpace}, 0.01);
  EXPECT_EQ(worldState.level, Interstellar);
  EXPECT_TRUE(navigation.actionTimer.enabled);
}

TEST_F(LevelTest, OrbitIsEnteredOppositeTheHeading) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p) << "no small planet near the start";
  struct Row {
    double heading;
    double wantX, wantY;
  };
  // The craft appears two cells from the centre (512, 512), on the side it came from. Heading 0
  // points east, so it arrives to the west at 510; pi / 2 points up, so it arrives below at 514.
  const Row rows[] = {{0, 510, 512}, {std::numbers::pi / 2, 512, 514}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heading);
    freshWorld();
    ASSERT_TRUE(go(p->path()));
    navigation.buildMode = true;
    ship.heading = row.heading;
    step({KeySpace});
    expectAt(Orbit, row.wantX, row.wantY);
    expectView(orbitTile, inverseRadialMask);
    EXPECT_EQ(worldState.planet.seed, p->body.seed);
    EXPECT_EQ(worldState.levelWidth[Orbit], 1024);
    EXPECT_FALSE(navigation.buildMode);
    EXPECT_EQ(history.message(), "Orbiting planet");
  }
}

TEST_F(LevelTest, LandingShuttleFromTheDisc) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  struct Row {
    const char* at;
    double wantX, wantY;
  };
  // On this 512 by 256 map one disc cell covers 128 columns and 128 rows, and the shuttle arrives
  // in the middle of that block: disc column 511 gives 64 and 512 gives 192. A wanted x of 0 marks
  // the row where no landing happens.
  const Row rows[] = {{"512,512", 192, 192}, {"511,512", 64, 192}, {"514,512", 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at);
    freshWorld();
    ASSERT_TRUE(go(p->path() + "#" + row.at));
    step({KeySpace});
    if (row.wantX == 0) { // off the disc of radius 1
      EXPECT_EQ(worldState.level, Orbit);
      EXPECT_EQ(history.message(), "");
      continue;
    }
    expectAt(Planet, row.wantX, row.wantY);
    expectView(planetMapTile, inverseRadialMask);
    EXPECT_EQ(ship.symbol, std::string(1, char(227)));
    EXPECT_EQ(worldState.levelWidth[Planet], 512);
    EXPECT_EQ(worldState.levelHeight[Planet], 256);
    // Landing writes two messages in one step, so the launch is the last but one.
    EXPECT_EQ(history.message(2), "Landing shuttle launched");
    EXPECT_EQ(history.message(), p->body.kind == GaiaPlanet ? "Entering planet atmosphere"
                                                     : "Descending from high orbit");
  }
}

TEST_F(LevelTest, GasGiantRefusesALanding) {
  const auto& p = giantPlanet();
  ASSERT_TRUE(p) << "no gas giant near the start";
  ASSERT_TRUE(go(p->path() + "#-1,-1#100,100"));
  worldState.changed = 0;
  step({KeySpace});
  expectAt(Planet, 100, 100);
  EXPECT_EQ(worldState.changed, 0);
  EXPECT_EQ(history.message(), "Unable to land: no surface on gas planets");
}

TEST_F(LevelTest, LandingOnDryLandButNotOnWater) {
  static const auto p = findPlanet(smallGaia);
  ASSERT_TRUE(p) << "no small gaia planet near the start";
  // The planet has to be loaded before planetMapTile can be asked for its cells.
  ASSERT_TRUE(go(p->path() + "#-1,-1#0,0"));
  int32_t dryX = -1, wetX = -1, row = worldState.planet.height / 2;
  for (int32_t x = 0; x < worldState.planet.width && (dryX < 0 || wetX < 0); ++x)
    (planetMapTile(x, row).top.name == "water" ? wetX : dryX) = x;
  // Dry land is required, but a middle row without water only skips the water part below.
  ASSERT_GE(dryX, 0);

  if (wetX >= 0) {
    SCOPED_TRACE("water");
    ASSERT_TRUE(go(p->path() + "#-1,-1#" + cellText(wetX, row)));
    step({KeySpace});
    EXPECT_EQ(worldState.level, Planet);
    EXPECT_EQ(history.message(), "");
  }

  ASSERT_TRUE(go(p->path() + "#-1,-1#" + cellText(dryX, row)));
  step({KeySpace});
  expectAt(Surface, 64, 64);
  expectView(surfaceTile, inverseRadialMask);
  EXPECT_EQ(ship.symbol, "@");
  EXPECT_EQ(worldState.surface.x, dryX);
  EXPECT_EQ(worldState.surface.y, row);
  // The seed numbers the map's cells row by row, so each cell of a planet has its own.
  EXPECT_EQ(worldState.surface.seed, double(worldState.planet.width) * row + dryX);
  EXPECT_EQ(history.message(), "Landing");
}

TEST_F(LevelTest, CtrlXLeavesEachObject) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  const Body& b = p->body;
  struct Row {
    std::string path;
    int wantLevel;
    double wantX, wantY;
    int symbol;
    int32_t markerX, markerY;
    TileGenerator generator;
    const char* message;
  };
  // The planet map row starts at the map's centre: with a disc radius of 1 the craft comes out at
  // 512 + 1.2 = 513.2, which rounds to 513.
  const Row rows[] = {
      {p->path() + "#-1,-1", SolarSystem, double(b.x), double(b.y), 234, b.x, b.y,
       starSystemTile, "Leaving planet orbit"},
      // From the map's centre: a = 0, 1.2 disc radii east of the disc.
      {p->path() + "#-1,-1#256,128", Orbit, 513, 512, 234, -100, -100, orbitTile,
       "Ascending to high orbit"},
      {p->path() + "#-1,-1#10,20#64,64", Planet, 10, 20, 227, 10, 20, planetMapTile,
       "Leaving surface"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    ASSERT_TRUE(go(row.path));
    // Build mode, thrusters and speed are all set beforehand, so that the checks below fail if
    // leaving does not reset them.
    navigation.buildMode = true;
    navigation.thrustersOnline = true;
    ship.speed = 3;
    step({KeyCtrl, KeyX});
    expectAt(row.wantLevel, row.wantX, row.wantY);
    expectView(row.generator, radialMask);
    expectMarker(row.markerX, row.markerY);
    EXPECT_EQ(ship.symbol, std::string(1, char(row.symbol)));
    EXPECT_EQ(ship.speed, 0);
    EXPECT_FALSE(navigation.thrustersOnline);
    EXPECT_FALSE(navigation.buildMode);
    EXPECT_EQ(history.message(), row.message);
  }
}

TEST_F(LevelTest, NoWayUpFromTheGalaxyMapNorOutOfTheSpecialLevel) {
  for (int level : {GalaxyMap, Special}) {
    SCOPED_TRACE(level);
    freshWorld();
    worldState.level = int8_t(level);
    updateLevelExtents(worldState);
    ship.x = ship.y = 5;
    step({KeyCtrl, KeyX});
    // Space is tried on the special level only; from the galaxy map at (5, 5) it would lead down
    // into interstellar space.
    if (level == Special) step({KeySpace});
    expectAt(level, 5, 5);
    EXPECT_EQ(history.message(), "");
  }
}

TEST_F(LevelTest, InterstellarSpaceWraps) {
  struct Row {
    double x, wantX;
  };
  // Space is 8388608 cells wide: 8388608.2 loses one width and becomes 0.2, and -0.3 gains one and
  // becomes 8388607.7.
  const Row rows[] = {{8388607.5, 8388607.5}, {8388608.2, 0.2}, {-0.3, 8388607.7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    freshWorld();
    ship.x = row.x;
    ship.y = 100;
    step({});
    EXPECT_EQ(worldState.level, Interstellar);
    // Near 8388608 a double cannot hold these fractions exactly, so x needs a tolerance; y is not
    // wrapped and stays exact.
    EXPECT_NEAR(ship.x, row.wantX, 1e-6);
    EXPECT_EQ(ship.y, 100);
  }
}

TEST_F(LevelTest, FlyingOutOfASystemOrAnOrbit) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  ASSERT_TRUE(go(p->path()));
  ship.x = -0.1;
  step({}, 0, false);
  expectAt(Interstellar, p->sx, p->sy);
  expectMarker(p->sx, p->sy);
  EXPECT_EQ(history.message(), ""); // leaving a system across its edge is silent

  ASSERT_TRUE(go(p->path() + "#-1,-1"));
  // The last cell of an orbit is 1023, so 1023.2 already lies past the edge although the level is
  // 1024 high.
  ship.y = 1023.2;
  step({}, 0, false);
  expectAt(SolarSystem, p->body.x, p->body.y);
  EXPECT_EQ(history.message(), "Leaving planet orbit");
}

TEST_F(LevelTest, WalkingEastIntoTheNextLandingArea) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  ASSERT_TRUE(go(p->path() + "#-1,-1#10,20#127,64"));
  worldState.surface.at(127, 64) = Tile(); // a free cell to walk from
  navigation.buildMode = true;
  // Cleared first, so that a null mask afterwards shows that walking starts no transition.
  levelBlend.transitionMask = nullptr;
  // Past the last column, 127, so the craft comes in at column 0 of the area to the east. Its y of
  // 64.2 is rounded to 64.
  ship.x = 127.3;
  ship.y = 64.2;
  step({KeyRight}, 0, false);
  EXPECT_EQ(worldState.level, Surface);
  EXPECT_EQ(worldState.surface.x, 11);
  EXPECT_EQ(worldState.surface.y, 20);
  EXPECT_EQ(ship.x, 0);
  EXPECT_EQ(ship.y, 64);
  EXPECT_EQ(ship.speed, 3); // trim in build mode, kept
  EXPECT_TRUE(navigation.buildMode);
  expectView(surfaceTile, nullptr);
  EXPECT_EQ(history.message(), "");

  // The area is the one its own cell and seed build.
  SurfaceMap expected;
  // The planet map is 512 cells wide, so cell (11, 20) has the seed 512 * 20 + 11 = 10251.
  buildSurfaceMap(expected, 11, 20, 512.0 * 20 + 11);
  EXPECT_EQ(worldState.surface.seed, expected.seed);
  // Steps of 9 and 7 sample 15 columns by 19 rows, 285 cells spread over the area.
  for (int32_t x = 0; x < 128; x += 9)
    for (int32_t y = 0; y < 128; y += 7) {
      EXPECT_EQ(glyphKey(worldState.surface.at(x, y).top), glyphKey(expected.at(x, y).top));
      EXPECT_EQ(worldState.surface.at(x, y).flags, expected.at(x, y).flags);
    }
}

TEST_F(LevelTest, WalkingAcrossACornerChangesBothAxes) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  ASSERT_TRUE(go(p->path() + "#-1,-1#0,0#0,0"));
  worldState.surface.at(0, 0) = Tile();
  // Both coordinates fall below 0 in one step, so the area changes by -1 on both axes and the
  // craft arrives in the opposite corner.
  ship.x = -0.4;
  ship.y = -0.3;
  step({}, 0, false);
  EXPECT_EQ(worldState.surface.x, p->body.width - 1); // wrapped round the map's corner
  EXPECT_EQ(worldState.surface.y, p->body.height - 1);
  EXPECT_EQ(ship.x, 127);
  EXPECT_EQ(ship.y, 127);
}

// The area west of (0, 0) once had seed -1, which the noise tables read as
// "go on from the current draws", so it differed with whatever came before
// it; it is now the map's last column, and the same on every visit.
TEST_F(LevelTest, AreaWithSeedMinusOneIsTheSameOnEveryVisit) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  // Enters the area west of (0, 0) after taking the given number of draws from the shared
  // generator. Tiles that depended on the generator's current state would differ between 0 and 37
  // draws.
  auto walkWest = [&](int draws) {
    EXPECT_TRUE(go(p->path() + "#-1,-1#0,0#0,64"));
    worldState.surface.at(0, 64) = Tile();
    for (int i = 0; i < draws; ++i) uniformRandom();
    ship.x = -0.3;
    ship.y = 64;
    step({}, 0, false);
    EXPECT_EQ(worldState.surface.x, p->body.width - 1);
    EXPECT_EQ(worldState.surface.y, 0);
    // Row 0, last column: width * 0 + width - 1, which is 511 on a map 512 wide.
    EXPECT_EQ(worldState.surface.seed, p->body.width - 1.0);
    // Returned as a copy, since the next walk replaces worldState.surface.
    return worldState.surface;
  };
  const SurfaceMap first = walkWest(0);
  const SurfaceMap second = walkWest(37);
  int differ = 0;
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      const Tile &a = first.at(x, y), &b = second.at(x, y);
      // Each differing cell adds 1, so a failure shows how much of the area changed.
      differ += glyphKey(a.top) != glyphKey(b.top) || glyphKey(a.ground) != glyphKey(b.ground) ||
                a.flags != b.flags || a.animator != b.animator;
    }
  EXPECT_EQ(differ, 0);
}

// Walking onto a solid cell of the next area used to send the craft back to
// the cell it had left, on the far side of the new area.
TEST_F(LevelTest, SolidCellJustPastTheEdgeStopsTheCraftWhereItArrived) {
  static const auto p = findPlanet(smallGaia);
  ASSERT_TRUE(p);
  ASSERT_TRUE(go(p->path() + "#-1,-1#0,0"));
  const Body& planet = worldState.planet;
  std::optional<std::pair<int32_t, int32_t>> area; // west of a wet cell
  int32_t solidY = -1;
  SurfaceMap next;
  // Every 16th row is enough for the search. Stopping at x + 1 < width keeps the eastern neighbour
  // on the map without wrapping.
  for (int32_t y = 0; y < planet.height && !area; y += 16)
    for (int32_t x = 0; x + 1 < planet.width && !area; ++x) {
      if (planetMapTile(x, y).top.name != "water") continue;
      // Builds the eastern neighbour with the seed that walking there would give it, so a solid
      // cell found here is also there when the craft arrives.
      buildSurfaceMap(next, x + 1, y, double(planet.width) * y + x + 1);
      // Rows 0 and 127 are left out, so the crossing stays clear of the corners and changes x
      // only.
      for (int32_t row = 1; row < 127 && solidY < 0; ++row)
        if (next.at(0, row).flags & tileSolid) solidY = row;
      if (solidY >= 0) area = std::pair{x, y};
    }
  ASSERT_TRUE(area) << "no wet edge found";
  // The path puts the craft straight onto the area of a water cell, where a landing with Space
  // would be refused.
  ASSERT_TRUE(go(p->path() + "#-1,-1#" + cellText(area->first, area->second) + "#127," +
                 std::to_string(solidY)));
  worldState.surface.at(127, solidY) = Tile();
  ship.x = 127.3;
  step({KeyRight}, 0, false);
  ASSERT_EQ(worldState.surface.x, area->first + 1);
  // Unlike the starting cell, the arrival cell is not cleared: the craft has to be standing on a
  // solid one for the next move.
  ASSERT_TRUE(worldState.surface.at(0, solidY).flags & tileSolid);
  // A further frame with the key still held: the craft must neither move on nor be sent back to
  // column 127, and its speed must drop to 0.
  move(0.01);
  step({KeyRight}, 0.01, false);
  EXPECT_EQ(ship.x, 0);
  EXPECT_EQ(ship.y, solidY);
  EXPECT_EQ(ship.speed, 0);
}
