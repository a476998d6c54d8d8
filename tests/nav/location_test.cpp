// Location paths: writing them from the world state and going to them.
#include <climits>

#include "gen/planet.h"
#include "gen/surface.h"
#include "nav_fixture.h"

using namespace navtest;

namespace {
// A location path is a list of cells separated by "#", one for each level on the way down, and go
// applies them in order until one cannot be entered. The tests compare the state after go with the
// path, including what a partly applied or empty path leaves behind. locationPath works the other
// way and writes the levels above the craft, without the craft's own cell. Wrapping and edge
// crossing belong to the navigation step and not to go, so coordinates out of range stay as given
// until a step runs.
struct LocationTest : NavTest {};
} // namespace

TEST_F(LocationTest, TheStartLocation) {
  // Speed, marker, thrusters and symbol get values that arriving must replace, so the checks below
  // cannot pass on defaults.
  ship.speed = 7;
  ship.markerX = ship.markerY = 3;
  navigation.thrustersOnline = true;
  ship.symbol = "@";
  EXPECT_TRUE(go("4194312,4194292"));
  EXPECT_EQ(worldState.level, Interstellar);
  EXPECT_EQ(ship.x, 4194312);
  EXPECT_EQ(ship.y, 4194292);
  EXPECT_EQ(ship.speed, 0);
  EXPECT_EQ(ship.markerX, -100);
  EXPECT_EQ(ship.markerY, -100);
  EXPECT_FALSE(navigation.thrustersOnline);
  EXPECT_EQ(ship.symbol, std::string(1, char(234)));
  EXPECT_EQ(transitionMask, noiseMask);
  EXPECT_EQ(worldState.changed, -1);
  EXPECT_EQ(grid->generator, interstellarTile);
  EXPECT_EQ(grid->originX, 4194312);
  EXPECT_EQ(grid->originY, 4194292);
  EXPECT_EQ(worldState.levelWidth[Interstellar], 8388608);
}

TEST_F(LocationTest, ReadsInterstellarCells) {
  struct Row {
    const char* path;
    double x, y;
  };
  // Empty parts between "#" are skipped, so a leading one does not shift the levels. A missing
  // number counts as 0, text after a number is ignored, and so is a third number: "3x,4y,9" gives
  // 3, 4. Numbers too large for 32 bits are held at the nearest limit.
  const Row rows[] = {
      {"12,34#", 12, 34},
      {"#12,34", 12, 34},
      {"##12,34##", 12, 34},
      {"17", 17, 0},
      {",5", 0, 5},
      {"+5, 7", 5, 7},
      {" 7,\t-8", 7, -8},
      {"3x,4y,9", 3, 4},
      {"99999999999999999999,-99999999999999999999", INT32_MAX, INT32_MIN},
      {"-2147483648,2147483647", INT32_MIN, INT32_MAX},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    EXPECT_TRUE(go(row.path));
    EXPECT_EQ(worldState.level, Interstellar);
    EXPECT_EQ(ship.x, row.x);
    EXPECT_EQ(ship.y, row.y);
  }
}

TEST_F(LocationTest, AnEmptyPathOnlyStopsTheCraft) {
  worldState.level = SolarSystem;
  updateLevelExtents(worldState);
  // The fraction shows that the position is left untouched and is not rounded to a cell.
  ship.x = 300.5;
  ship.y = 200;
  ship.speed = 9;
  ship.markerX = 4;
  navigation.thrustersOnline = true;
  ship.symbol = "@";
  for (const char* path : {"", "###"}) {
    SCOPED_TRACE(path);
    worldState.changed = 0;
    EXPECT_TRUE(go(path));
    EXPECT_EQ(worldState.level, SolarSystem);
    EXPECT_EQ(ship.x, 300.5);
    EXPECT_EQ(ship.y, 200);
    EXPECT_EQ(ship.speed, 0);
    EXPECT_EQ(ship.markerX, -100);
    EXPECT_FALSE(navigation.thrustersOnline);
    EXPECT_EQ(ship.symbol, std::string(1, char(234)));
    // Nothing new is to be shown, so this path must not mark the view as changed.
    EXPECT_EQ(worldState.changed, 0);
  }
}

TEST_F(LocationTest, StopsAtTheLastLevelApplied) {
  const auto& p = smallPlanet();
  const auto& giant = giantPlanet();
  ASSERT_TRUE(p && giant);
  auto [ex, ey] = interstellarCell(false);
  struct Row {
    std::string path;
    int wantLevel;
    double wantX, wantY;
  };
  // Each row fails at a different point: no star on the cell, no planet on the cell, and a gas
  // giant that has no surface to land on.
  const Row rows[] = {
      {cellText(ex, ey) + "#512,512", Interstellar, double(ex), double(ey)},
      // No planet on the system's centre cell.
      {cellText(p->sx, p->sy) + "#512,512#-1,-1", SolarSystem, 512, 512},
      {giant->path() + "#-1,-1#40,50#64,64", Planet, 40, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    // go reports failure but does not undo anything: the craft stays on the last level that could
    // be entered, at that part's cell.
    EXPECT_FALSE(go(row.path));
    EXPECT_EQ(worldState.level, row.wantLevel);
    EXPECT_EQ(ship.x, row.wantX);
    EXPECT_EQ(ship.y, row.wantY);
    EXPECT_EQ(transitionMask, nullptr); // left as it was
    EXPECT_EQ(worldState.changed, -1);
  }
}

TEST_F(LocationTest, GoesDownToALandingArea) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  const std::string path = p->path() + "#-1,-1#100,200#64,70";
  EXPECT_TRUE(go(path));
  EXPECT_EQ(worldState.level, Surface);
  EXPECT_EQ(ship.x, 64);
  EXPECT_EQ(ship.y, 70);
  EXPECT_EQ(ship.symbol, "@");
  EXPECT_EQ(worldState.starSystem.x, p->sx);
  EXPECT_EQ(worldState.planet.seed, p->body.seed);
  EXPECT_EQ(worldState.surface.x, 100);
  EXPECT_EQ(worldState.surface.y, 200);
  EXPECT_EQ(worldState.surface.seed, 512.0 * 200 + 100);
  EXPECT_EQ(worldState.levelWidth[Planet], 512);
  EXPECT_EQ(worldState.levelWidth[Surface], 128);
  EXPECT_EQ(grid->generator, surfaceTile);
  EXPECT_EQ(transitionMask, noiseMask);
  // locationPath leaves out the craft's cell on its present level, so that part has to be added to
  // get back the path given to go.
  EXPECT_EQ(locationPath(worldState) + "#64,70", path);
}

TEST_F(LocationTest, OrbitPartOfMinusOneMeansTheCentre) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  // One -1 is enough to choose the centre, and the other number is then dropped: "7,-1" gives 512,
  // 512 and not x = 7.
  for (const char* part : {"-1,-1", "-1,300", "7,-1"}) {
    SCOPED_TRACE(part);
    freshWorld();
    EXPECT_TRUE(go(p->path() + "#" + part));
    EXPECT_EQ(worldState.level, Orbit);
    EXPECT_EQ(ship.x, 512);
    EXPECT_EQ(ship.y, 512);
  }
}

TEST_F(LocationTest, PathsBeyondTheSpecialLevel) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  // Six parts reach the special level: star, planet, orbit, map cell, landing cell and the cell on
  // the special level. The parts added after them are ignored without an error.
  const std::string six = p->path() + "#-1,-1#1,2#3,4#5,6";
  EXPECT_TRUE(go(six + "#7,8#9,10#11,12"));
  EXPECT_EQ(worldState.level, Special);
  EXPECT_EQ(ship.x, 5);
  EXPECT_EQ(ship.y, 6);
  EXPECT_EQ(ship.symbol, "@");
  EXPECT_EQ(grid->generator, surfaceTile); // the landing area's grid stays
  EXPECT_EQ(worldState.levelWidth[Special], 128);
  EXPECT_EQ(locationPath(worldState), "0");
}

// Coordinates at the 32-bit limits reach the generators and the edge rules
// without overflow.
TEST_F(LocationTest, ExtremeCoordinatesStayInRange) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  const std::string big = "#99999999999,-99999999999";
  struct Row {
    std::string path;
    int gotoLevel, afterStep;
  };
  // Leaving a star system or an orbit by its edge goes up one level, whereas the planet map wraps
  // and keeps the craft. The planet row must stay last, because the checks after the loop use the
  // state it leaves.
  const Row rows[] = {
      {cellText(p->sx, p->sy) + big, SolarSystem, Interstellar}, // flown out
      {p->path() + big, Orbit, SolarSystem},
      {p->path() + "#-1,-1" + big, Planet, Planet}, // wraps by one width
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    EXPECT_TRUE(go(row.path));
    EXPECT_EQ(worldState.level, row.gotoLevel);
    step({}, 0, false);
    EXPECT_EQ(worldState.level, row.afterStep);
  }
  // A step shifts by one map size only and does not bring the craft into range: 512 is taken from
  // x and 256 added to y.
  EXPECT_EQ(ship.x, double(INT32_MAX) - 512);
  EXPECT_EQ(ship.y, double(INT32_MIN) + 256);
  // Going up from a position this far out must still end close to the disc, within two cells of
  // the orbit's centre.
  step({KeyCtrl, KeyX});
  EXPECT_EQ(worldState.level, Orbit);
  EXPECT_NEAR(ship.x, 512, 2);
  EXPECT_NEAR(ship.y, 512, 2);

  // An area at the 32-bit limits; walking on past it wraps round to the far
  // limit, which is the same planet-map column for every planet width.
  freshWorld();
  EXPECT_TRUE(go(p->path() + "#-1,-1#-2147483648,2147483647#0,127"));
  EXPECT_EQ(worldState.surface.x, INT32_MIN);
  EXPECT_EQ(worldState.surface.y, INT32_MAX);
  worldState.surface.at(0, 127) = Tile();
  ship.x = -0.3;
  ship.y = 127.4;
  // The craft leaves over the west and south edges at once, so x goes below INT32_MIN and y above
  // INT32_MAX in the same step.
  step({}, 0, false);
  EXPECT_EQ(worldState.surface.x, INT32_MAX);
  EXPECT_EQ(worldState.surface.y, INT32_MIN);
  EXPECT_EQ(ship.x, 127);
  EXPECT_EQ(ship.y, 0);
}

TEST_F(LocationTest, LocationPathOfEachLevel) {
  worldState.starSystem.x = 4194310;
  worldState.starSystem.y = 4194295;
  worldState.planet.x = 512;
  worldState.planet.y = 300;
  worldState.surface.x = 1000;
  worldState.surface.y = -200;
  // The list is indexed by level and needs an entry for each one, so a new level needs a new
  // string here. The two top levels are empty, as nothing lies above them that a path would name.
  // Below an orbit its part is written as -1,-1, whatever cell the craft had there.
  const char* want[] = {"",
                        "",
                        "4194310,4194295",
                        "4194310,4194295#512,300",
                        "4194310,4194295#512,300#-1,-1",
                        "4194310,4194295#512,300#-1,-1#1000,-200",
                        "0"};
  for (int level = 0; level < levelCount; ++level) {
    SCOPED_TRACE(level);
    worldState.level = int8_t(level);
    EXPECT_EQ(locationPath(worldState), want[level]);
  }
}
