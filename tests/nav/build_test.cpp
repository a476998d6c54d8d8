// Build mode on a landing area: blocks in front of the craft, scattered walls.
#include <numbers>
#include <set>

#include "gen/surface.h"
#include "nav_fixture.h"

using namespace navtest;

namespace {

// Drives build mode through whole navigation steps on a landing area that the fixture loads and
// partly clears. A test sets the craft's heading or position, holds digit keys or B for a step,
// then reads the tiles of worldState.surface to see what was built. The grid's stale value tells
// whether the step asked for a redraw. All of this is global state, so a block placed by one step
// is still there for the next step of the same test.
constexpr double pi = std::numbers::pi;

// On a real landing area with the cells around (10, 10) cleared, so that
// the terrain's own water cannot refuse a block.
struct BuildTest : NavTest {
  void SetUp() override {
    NavTest::SetUp();
    const auto& p = smallPlanet();
    ASSERT_TRUE(p);
    ASSERT_TRUE(go(p->path() + "#-1,-1#30,40#10,10"));
    for (int x = 8; x <= 12; ++x)
      for (int y = 8; y <= 12; ++y) worldState.surface.at(x, y) = Tile();
    navigation.buildMode = true;
  }
  const Tile& at(int x, int y) { return worldState.surface.at(x, y); }
};

} // namespace

TEST_F(BuildTest, BlocksGoInFrontOfTheCraft) {
  struct Row {
    double heading;
    int x, y;
  };
  // The wanted cell is (10 + cos, 10 - sin) of the heading, rounded, because y grows downwards.
  // For 3 pi / 4 that is (9.29, 9.29), so (9, 9); for 7 pi / 4 it is (10.71, 10.71), so (11, 11).
  const Row rows[] = {{0, 11, 10}, {pi / 2, 10, 9}, {3 * pi / 4, 9, 9}, {pi, 9, 10},
                      {7 * pi / 4, 11, 11}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heading);
    ship.heading = row.heading;
    grid->stale = 0;
    step({Key1});
    EXPECT_EQ(at(row.x, row.y).top.name, "wall");
    EXPECT_EQ(at(row.x, row.y).flags, 1);
    EXPECT_EQ(at(row.x, row.y).ground.symbol, 0);
    EXPECT_EQ(grid->stale, 255);
  }
  EXPECT_EQ(at(10, 10).top.symbol, 0); // nothing under the craft itself
}

TEST_F(BuildTest, SolidCellsRefuseAndTheFirstDigitWins) {
  ship.heading = 0;
  step({Key2, Key1}); // the wall (1) comes before the door (2)
  EXPECT_EQ(at(11, 10).top.name, "wall");
  grid->stale = 0;
  step({Key3});
  EXPECT_EQ(at(11, 10).top.name, "wall");
  EXPECT_EQ(grid->stale, 0); // nothing written, nothing to redraw
  EXPECT_TRUE(navigation.actionTimer.enabled);

  // The cell to the east now holds a wall, so the craft turns west to a cell that is still clear.
  ship.heading = pi;
  step({Key3});
  EXPECT_EQ(at(9, 10).top.name, "floor");
  step({Key6});
  EXPECT_EQ(at(9, 10).top.name, "lawn"); // a free block is replaced
  EXPECT_EQ(at(9, 10).flags, 0);
}

TEST_F(BuildTest, OnlyInBuildModeAndOnlyDigitsOneToSix) {
  navigation.buildMode = false;
  ship.heading = 0;
  step({Key1});
  EXPECT_EQ(at(11, 10).top.symbol, 0);
  navigation.buildMode = true;
  step({Key7});
  EXPECT_EQ(at(11, 10).top.symbol, 0);
  EXPECT_EQ(events.bookmarkRequest, 0);
}

TEST_F(BuildTest, TargetsOutsideTheMapAreRefused) {
  struct Row {
    double x, y, heading;
  };
  // The cells run from 0 to 128 on both axes, so the targets are (-1, 10), (10, -1), (129, 10) and
  // (10, 129), each one cell past an edge.
  const Row rows[] = {{0, 10, pi}, {10, 0, pi / 2}, {128, 10, 0}, {10, 128, 3 * pi / 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heading);
    ship.x = row.x;
    ship.y = row.y;
    ship.heading = row.heading;
    // Comparing the whole map also catches a block whose bad index ended up in another row.
    SurfaceMap before = worldState.surface;
    step({Key1});
    EXPECT_EQ(worldState.level, Surface);
    for (size_t i = 0; i < before.tiles.size(); ++i)
      ASSERT_EQ(worldState.surface.tiles[i].top.name, before.tiles[i].top.name) << i;
  }
}

TEST_F(BuildTest, BTogglesAndNWithBScattersWalls) {
  navigation.buildMode = false;
  step({KeyB});
  EXPECT_TRUE(navigation.buildMode);
  step({KeyB});
  EXPECT_FALSE(navigation.buildMode);

  // The walls land where the shared generator's draws say, unless solid.
  reseedRandom(7);
  // A set, because a cell drawn twice still holds only one wall.
  std::set<std::pair<int, int>> expected;
  const SurfaceMap before = worldState.surface;
  for (int i = 0; i < 100; ++i) {
    // x and y are drawn in separate statements to fix their order; the step must draw in the same
    // order to match.
    int x = randomInt(1, 127);
    int y = randomInt(1, 127);
    if (!(before.at(x, y).flags & tileSolid)) expected.insert({x, y});
  }
  // Rewinds the generator, so that the step gets the draws just used for the expected cells.
  reseedRandom(7);
  grid->stale = 0;
  step({KeyN, KeyB});
  EXPECT_TRUE(navigation.buildMode);
  EXPECT_EQ(grid->stale, 255);
  std::set<std::pair<int, int>> walls;
  for (int x = 0; x <= 128; ++x)
    for (int y = 0; y <= 128; ++y)
      if (at(x, y).top.symbol == 35 && at(x, y).flags == 1) walls.insert({x, y});
  EXPECT_EQ(walls, expected);
  EXPECT_FALSE(expected.empty());
}

TEST_F(BuildTest, BOnlyOnALandingArea) {
  ASSERT_TRUE(go("100,200"));
  navigation.buildMode = false;
  step({KeyB});
  step({KeyN, KeyB});
  EXPECT_FALSE(navigation.buildMode);
}

TEST_F(BuildTest, BuildingsAreGoneAfterWalkingOffAndBack) {
  ship.heading = 0;
  step({Key1});
  ASSERT_EQ(at(11, 10).top.name, "wall");
  // Clears the edge cell so that terrain there cannot stop the craft from walking off.
  worldState.surface.at(127, 10) = Tile();
  ship.x = 127.3;
  step({}, 0, false);
  ASSERT_EQ(worldState.surface.x, 31);
  worldState.surface.at(0, 10) = Tile();
  ship.x = -0.3;
  step({}, 0, false);
  ASSERT_EQ(worldState.surface.x, 30);
  EXPECT_NE(at(11, 10).top.name, "wall");
  EXPECT_TRUE(navigation.buildMode); // walking between areas keeps it
}
