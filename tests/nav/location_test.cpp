// Location paths: writing them from the world state and going to them.
#include <climits>

#include "gen/planet.h"
#include "gen/surface.h"
#include "base/rounding.h"
#include "nav/levels.h"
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
  EXPECT_EQ(levelBlend.transitionMask, noiseMask);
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
  const Row rows[] = {
      {"12,34#", 12, 34},
      {"#12,34", 12, 34},
      {"##12,34##", 12, 34},
      {"17", 17, 0},
      {",5", 0, 5},
      {"+5, 7", 5, 7},
      {" 7,\t-8", 7, 8388608 - 8}, // wrapped round like a craft flown across the edge
      {"3x,4y,9", 3, 4},
      {"99999999999999999999,-99999999999999999999", 8388607, 0},
      {"-2147483648,2147483647", 0, 8388607},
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
  const Row rows[] = {
      {cellText(ex, ey) + "#512,512", Interstellar, double(ex), double(ey)},
      // No planet on the system's centre cell.
      {cellText(p->sx, p->sy) + "#512,512#-1,-1", SolarSystem, 512, 512},
      {giant->path() + "#-1,-1#40,50#64,64", Planet, 40, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    EXPECT_FALSE(go(row.path));
    EXPECT_EQ(worldState.level, row.wantLevel);
    EXPECT_EQ(ship.x, row.wantX);
    EXPECT_EQ(ship.y, row.wantY);
    EXPECT_EQ(levelBlend.transitionMask, nullptr); // left as it was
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
  EXPECT_EQ(levelBlend.transitionMask, noiseMask);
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
  const std::string six = p->path() + "#-1,-1#1,2#3,4#5,6";
  EXPECT_TRUE(go(six + "#7,8#9,10#11,12"));
  EXPECT_EQ(worldState.level, Special);
  EXPECT_EQ(ship.x, 5);
  EXPECT_EQ(ship.y, 6);
  EXPECT_EQ(ship.symbol, "@");
  EXPECT_EQ(grid->generator, surfaceTile); // the landing area's grid stays
  EXPECT_EQ(worldState.levelWidth[Special], 128);
  EXPECT_EQ(locationPath(worldState), p->path() + "#-1,-1#1,2#3,4");
}

// Coordinates at the 32-bit limits are brought into each level's range
// before the craft is placed: held at the edge of a system or an orbit,
// wrapped round a planet's map, and a landing area at the wrapped cell.
TEST_F(LocationTest, ExtremeCoordinatesStayInRange) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->body.width, 512);
  const std::string big = "#99999999999,-99999999999";
  struct Row {
    std::string path;
    int level;
    double x, y;
  };
  const Row rows[] = {
      {cellText(p->sx, p->sy) + big, SolarSystem, 1023, 0},
      {p->path() + big, Orbit, 1023, 0},
      {p->path() + "#-1,-1" + big, Planet, 511, 0}, // INT32_MAX, INT32_MIN round 512 x 256
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    EXPECT_TRUE(go(row.path));
    EXPECT_EQ(worldState.level, row.level);
    EXPECT_EQ(ship.x, row.x);
    EXPECT_EQ(ship.y, row.y);
    step({}, 0, false);
    EXPECT_EQ(worldState.level, row.level); // inside: no edge rule fires
  }

  // An area at the 32-bit limits is the one at the wrapped map cell, and
  // walking on past the map's corner wraps round to the far corner.
  freshWorld();
  EXPECT_TRUE(go(p->path() + "#-1,-1#-2147483648,2147483647#0,255"));
  EXPECT_EQ(worldState.surface.x, 0);
  EXPECT_EQ(worldState.surface.y, 255);
  EXPECT_EQ(ship.y, 127); // held at the area's last row
  EXPECT_EQ(craftPath(worldState, 0, 127), p->path() + "#-1,-1#0,255#0,127");
  worldState.surface.at(0, 127) = Tile();
  ship.x = -0.3;
  ship.y = 127.4;
  step({}, 0, false);
  EXPECT_EQ(worldState.surface.x, 511);
  EXPECT_EQ(worldState.surface.y, 0);
  EXPECT_EQ(worldState.surface.seed, 511.0);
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
  worldState.special.x = 7;
  worldState.special.y = 9;
  const char* want[] = {"",
                        "",
                        "4194310,4194295",
                        "4194310,4194295#512,300",
                        "4194310,4194295#512,300#-1,-1",
                        "4194310,4194295#512,300#-1,-1#1000,-200",
                        "4194310,4194295#512,300#-1,-1#1000,-200#7,9"};
  for (int level = 0; level < levelCount; ++level) {
    SCOPED_TRACE(level);
    worldState.level = int8_t(level);
    EXPECT_EQ(locationPath(worldState), want[level]);
  }
}

TEST(PlaceReader, ReadsWholeNumberParts) {
  struct Row {
    std::string text;
    int parts;
    int32_t x, y; // of the first part
    int32_t lastX, lastY;
  };
  const Row rows[] = {
      {"4194312,4194292", 1, 4194312, 4194292, 4194312, 4194292},
      {"#12,34#", 1, 12, 34, 12, 34},
      {"1,2#", 1, 1, 2, 1, 2},
      {"-1,-1", 1, -1, -1, -1, -1},
      {"-5,-2147483648", 1, -5, INT32_MIN, -5, INT32_MIN},
      {"4194297,4194285#0512,500", 2, 4194297, 4194285, 512, 500},
      {"0,0#1,2#3,4#5,6", 4, 0, 0, 5, 6},
      {"4194319,4194287#505,558#-1,-1#256,128#64,64#64,64", 6, 4194319, 4194287, 64, 64},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Place place;
    ASSERT_TRUE(readPlace(row.text, place));
    EXPECT_EQ(place.parts, row.parts);
    EXPECT_EQ(place.cells[0].x, row.x);
    EXPECT_EQ(place.cells[0].y, row.y);
    EXPECT_EQ(place.cells[row.parts - 1].x, row.lastX);
    EXPECT_EQ(place.cells[row.parts - 1].y, row.lastY);
  }
}

// Each of these would take a goto to a place the text never named.
TEST(PlaceReader, RefusesAnythingElse) {
  for (const char* text : {"garbage", "", "#", "###", "1", "1,", ",2", "1,2,3", "1,2#x,4", " 1,2", "1,2 ",
                           "1.5,2", "+1,2", "1,+2", "9999999999,1", "99999999999,1", "2147483648,0",
                           "1,2##3,4", "0#64,64", "1,2#3,4#5,6#7,8#9,10#11,12#13,14", "1,2\n", "--1,2"}) {
    SCOPED_TRACE(text);
    Place place;
    place.parts = 9;
    EXPECT_FALSE(readPlace(text, place));
    EXPECT_EQ(place.parts, 9); // untouched
  }
}

TEST(LevelRange, CellsComeInTheWayCrossingTheEdgeDoes) {
  struct Row {
    int level;
    int64_t v;
    int32_t extent, want;
  };
  const Row rows[] = {
      {Interstellar, 8388608, 8388608, 0},     {Interstellar, -1, 8388608, 8388607},
      {Interstellar, INT32_MAX, 8388608, 8388607}, {GalaxyMap, 81, 80, 1},
      {SolarSystem, -5, 1024, 0},              {SolarSystem, 2000000000, 1024, 1023},
      {Orbit, -2, 1024, 0},                    {Orbit, 1024, 1024, 1023},
      {Planet, 512256, 512, 256},              {Planet, -1, 512, 511},
      {Planet, 2000000000, 512, 2000000000 % 512},
      {Surface, 200, 128, 127},                {Surface, -1, 128, 0},
      {Special, 130, 128, 2},                  {Planet, 700, 0, 700}, // extent not known yet
      {Interstellar, 5, 8388608, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.level) + ": " + std::to_string(row.v));
    EXPECT_EQ(levelCell(row.level, row.v, row.extent), row.want);
  }
}

// The private reading of the inter-stellar tables must agree with the
// marker the game draws from its own tables, cell for cell.
TEST_F(LocationTest, LeadsInWhereTheMarkerShowsASystem) {
  int systems = 0;
  for (int32_t x = startX - 150; x < startX + 150; ++x) {
    const bool marked = starSystemMarker(x, startY).symbol != 0;
    Place place;
    ASSERT_TRUE(readPlace(cellText(x, startY) + "#512,512", place));
    EXPECT_EQ(placeLeadsIn(place), marked) << x;
    systems += marked;
  }
  EXPECT_GT(systems, 0);
  const auto& p = smallPlanet();
  const auto& giant = giantPlanet();
  ASSERT_TRUE(p && giant);
  struct Row {
    std::string path;
    bool leads;
  } rows[] = {
      {p->path(), true},
      {p->path() + "#-1,-1#1,1#64,64#3,3", true},
      {cellText(p->sx, p->sy) + "#512,512#-1,-1", false}, // no planet on the centre
      {giant->path() + "#-1,-1#40,50", true},
      {giant->path() + "#-1,-1#40,50#64,64", false}, // no ground on a gas giant
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Place place;
    ASSERT_TRUE(readPlace(row.path, place));
    EXPECT_EQ(placeLeadsIn(place), row.leads);
  }
  // Neither the shared sequence nor a table moved.
  freshWorld();
  const RandomSequence before = sharedRandom();
  const uint64_t generation = tableGeneration(sparkleNoise);
  for (const Row& row : rows) {
    Place place;
    ASSERT_TRUE(readPlace(row.path, place));
    placeLeadsIn(place);
  }
  EXPECT_TRUE(sharedRandom().engine == before.engine);
  EXPECT_EQ(tableGeneration(sparkleNoise), generation);
}

// What "/where" shows and a bookmark stores, on every level, reads back
// strictly and leads to the same level and cell; the Special level's path
// once was "0", which led to inter-stellar 0,0.
TEST_F(LocationTest, EveryWrittenPathLeadsBack) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  const std::string area = p->path() + "#-1,-1#30,40";
  for (const std::string& path : {cellText(p->sx, p->sy) + "#10,20", p->path() + "#-1,-1",
                                  area, area + "#5,6", area + "#5,6#70,80"}) {
    SCOPED_TRACE(path);
    freshWorld();
    ASSERT_TRUE(go(path));
    const int level = worldState.level;
    const std::string written = craftPath(worldState, roundInt(ship.x), roundInt(ship.y));
    EXPECT_EQ(written, path == p->path() + "#-1,-1" ? p->path() + "#512,512" : path);
    freshWorld();
    EXPECT_TRUE(gotoPlace(written, ship, *grid));
    EXPECT_EQ(worldState.level, level);
    EXPECT_EQ(craftPath(worldState, roundInt(ship.x), roundInt(ship.y)), written);
  }
  // An old stored "0#x,y" reads as it always did.
  freshWorld();
  EXPECT_FALSE(go("0#64,64"));
  EXPECT_EQ(worldState.level, Interstellar);
  EXPECT_EQ(ship.x, 0);
  EXPECT_EQ(ship.y, 0);
}

// Build mode once survived a goto into a star system, where B cannot turn
// it off and the digits recall nothing.
TEST_F(LocationTest, AGotoKeepsBuildModeOnlyOnALandingArea) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  const std::string area = p->path() + "#-1,-1#30,40#5,6";
  struct Row {
    std::string path;
    bool buildMode;
  } rows[] = {
      {area, true},
      {p->path() + "#-1,-1#30,40#9,9", true},
      {area + "#1,1", false},
      {p->path(), false},
      {cellText(p->sx, p->sy) + "#512,512#-1,-1", false}, // stops in the system
      {"100,200", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    ASSERT_TRUE(go(area));
    navigation.buildMode = true;
    go(row.path);
    EXPECT_EQ(navigation.buildMode, row.buildMode);
  }
}

// A cell far out of a map's range once moved the craft back one map width a
// frame, showed in the Coords panel and was stored by a bookmark.
TEST_F(LocationTest, AFarCellIsBroughtInBeforeTheCraftIsPlaced) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->body.width, 512);
  const std::string planet = p->path() + "#-1,-1";
  ASSERT_TRUE(go(planet + "#2000000000,2000000000"));
  EXPECT_EQ(ship.x, 2000000000 % 512);
  EXPECT_EQ(ship.y, 2000000000 % 256);
  EXPECT_EQ(craftPath(worldState, roundInt(ship.x), roundInt(ship.y)),
            planet + "#" + cellText(2000000000 % 512, 2000000000 % 256));
  ASSERT_TRUE(go(planet + "#512256,128#64,64"));
  const double seed = worldState.surface.seed;
  ASSERT_TRUE(go(planet + "#256,128#64,64"));
  EXPECT_EQ(worldState.surface.seed, seed);
  EXPECT_EQ(worldState.surface.x, 256);
  // A craft between the last cell and the edge rounds past it; the path
  // names the cell it wraps to.
  ASSERT_TRUE(go("8388607,5"));
  EXPECT_EQ(craftPath(worldState, 8388608, 5), "0,5");
}
