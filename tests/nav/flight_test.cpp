// The flight model, the order of the navigation step and the craft's motion.
#include <cmath>
#include <numbers>
#include <vector>

#include "nav_fixture.h"
#include "platform/headless/headless.h"

using namespace navtest;

namespace {

// Speed, heading and held keys go through the navigation step, and the position is then changed by
// a separate motion call. Tests place the craft directly on a level with placeOn, run step, and
// call move where the position matters. Flight uses the time passed to the step, while the action
// keys wait on a timer that follows the headless clock, so the two can be advanced independently.
// Events belong to one step; history adds them up over several.
constexpr double pi = std::numbers::pi;

struct FlightTest : NavTest {
  // The recorded cell is set along with the position, because the exhaust depends on how far the
  // craft has moved from it. 4194304 is the middle of the 8388608 cells of interstellar space, and
  // 64 the middle of a landing area.
  void placeOn(int level) {
    worldState.level = int8_t(level);
    updateLevelExtents(worldState);
    double middle = level == Interstellar ? 4194304 : 64;
    ship.x = ship.y = middle;
    ship.cellX = ship.cellY = int32_t(middle);
  }
};

} // namespace

TEST_F(FlightTest, SpeedHeadingAndThrusters) {
  struct Row {
    const char* name;
    int level;
    double speed;
    bool online;
    double heading;
    bool buildMode;
    std::vector<int> keys;
    double dt;
    int steps;
    double wantSpeed;
    double wantHeading;
    bool wantOnline;
  };
  const double quarter = 1.570796326794897; // the table's north
  // The rows pin down the rates. W starts at 15 and then adds 20 a second, so 11 steps of 0.1 s
  // give 15 + 10 * 2 = 35. S takes off 20 a second and Space 80. Turning runs at pi a second: A
  // for 2.5 s makes 2.5 * pi, which wraps to pi / 2.
  const Row rows[] = {
      {"W from standstill", Interstellar, 0, false, 0, false, {KeyW}, 0.1, 1, 15, 0, true},
      {"a further second of W", Interstellar, 0, false, 0, false, {KeyW}, 0.1, 11, 35, 0, true},
      {"released below 0.15", Interstellar, 0.1, true, 0, false, {}, 0.1, 1, 0, 0, false},
      {"coasting at 1", Interstellar, 1, true, 0, false, {}, 0.1, 1, 1, 0, true},
      {"S brakes", Interstellar, 1, true, 0, false, {KeyS}, 0.01, 1, 0.8, 0, true},
      {"Space at 10 for 0.1 s", Interstellar, 10, true, 0, false, {KeySpace}, 0.1, 1, 2, 0, true},
      {"Space again stops", Interstellar, 10, true, 0, false, {KeySpace}, 0.1, 2, 0, 0, false},
      {"Up and Right", Interstellar, 0, false, 2, false, {KeyUp, KeyRight}, 0.1, 1, 15, pi / 4,
       false},
      {"Left and Right", Interstellar, 0, false, 2, false, {KeyLeft, KeyRight}, 0.1, 1, 15, 0,
       false},
      {"trim in build mode", Surface, 0, false, 0, true, {KeyUp}, 0.1, 1, 3, quarter, false},
      {"W on the galaxy map", GalaxyMap, 0, false, 0, false, {KeyW}, 0.1, 1, 0, 0, false},
      {"W on a landing area", Surface, 0, false, 0, false, {KeyW}, 0.1, 1, 0, 0, false},
      {"W on the special level", Special, 0, false, 0, false, {KeyW}, 0.1, 1, 0, 0, false},
      {"arrows still trim there", GalaxyMap, 0, false, 0, false, {KeyW, KeyDown}, 0.1, 1, 15,
       4.71238898038469, false},
      {"snap at 1.70", Interstellar, 0, false, 1.70, false, {}, 0.1, 1, 0, pi / 2, false},
      {"no snap at 1.85", Interstellar, 0, false, 1.85, false, {}, 0.1, 1, 0, 1.85, false},
      {"A for 2.5 s", Interstellar, 0, false, 0, false, {KeyA}, 0.1, 25, 0, pi / 2, false},
      {"D wraps below 0", Interstellar, 0, false, 0, false, {KeyD}, 0.25, 1, 0, 7 * pi / 4,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    freshWorld();
    placeOn(row.level);
    ship.speed = row.speed;
    ship.heading = row.heading;
    navigation.thrustersOnline = row.online;
    navigation.buildMode = row.buildMode;
    for (int i = 0; i < row.steps; ++i) {
      FrameInput input;
      for (int k : row.keys) input.heldKeys.set(size_t(k));
      events = NavEvents();
      navigationStep(ship, *grid, row.dt, input, events);
    }
    EXPECT_NEAR(ship.speed, row.wantSpeed, 1e-9);
    EXPECT_NEAR(ship.heading, row.wantHeading, 1e-9);
    EXPECT_EQ(navigation.thrustersOnline, row.wantOnline);
    // Braking to rest with Space can also enter a star system in the same step, so the level is
    // checked in each row.
    EXPECT_EQ(worldState.level, row.level);
  }
}

TEST_F(FlightTest, SpaceStopPutsTheCraftOnWholeCells) {
  placeOn(Interstellar);
  ship.x = 4194304.4;
  ship.y = 4194303.6;
  ship.speed = 0.5;
  navigation.thrustersOnline = true;
  // The fractions .4 and .6 lie on either side of the same cell, so cutting off instead of
  // rounding would leave y at 4194303.
  step({KeySpace}, 0.1, false);
  EXPECT_EQ(ship.speed, 0);
  EXPECT_EQ(ship.x, 4194304);
  EXPECT_EQ(ship.y, 4194304);
}

TEST_F(FlightTest, ShiftTrimsWithoutTurning) {
  placeOn(Interstellar);
  ship.heading = 2.0;
  step({KeyUp, KeyRight, KeyRightShift}, 0.1, false);
  EXPECT_EQ(ship.heading, 2.0);
  // The direction is a set of bits: Left 1, Down 2, Right 4, Up 8. Up and Right make 12.
  EXPECT_EQ(ship.strafeDirection, 12);
  EXPECT_EQ(ship.thrusting, 1);
  move(1.0);
  EXPECT_NEAR(ship.x, 4194304 + 15 * std::cos(pi / 4), 1e-6); // north-east
  EXPECT_NEAR(ship.y, 4194304 - 15 * std::sin(pi / 4), 1e-6);

  // Without Shift the same keys turn the craft, and the left Shift counts too.
  placeOn(Interstellar);
  step({KeyLeft, KeyRight}, 0.1, false);
  move(1.0);
  EXPECT_EQ(ship.x, 4194304 + 15.0); // bits 5: east
  EXPECT_EQ(ship.y, 4194304);
  step({KeyDown, KeyLeftShift}, 0.1, false);
  EXPECT_EQ(ship.strafeDirection, 2);
}

TEST_F(FlightTest, MotionUsesTheHeadingInSinglePrecision) {
  placeOn(Interstellar);
  // Starting at 0 keeps the tiny difference visible. The float heading is about 1.5e-9 larger than
  // 0.1, which moves x by about 7e-10; near 4194304 neighbouring doubles are about 9e-10 apart and
  // would hide it.
  ship.x = ship.y = 0;
  ship.heading = 0.1; // not exact as a float
  ship.speed = 10;
  move(0.5);
  const double a = static_cast<float>(0.1);
  EXPECT_EQ(ship.x, std::cos(a) * 10 * 0.5);
  EXPECT_EQ(ship.y, -std::sin(a) * 10 * 0.5);
  EXPECT_NE(ship.x, std::cos(0.1) * 10 * 0.5);
}

TEST_F(FlightTest, ExhaustOnlyOnLevelsThatShowIt) {
  for (int level : {GalaxyMap, Interstellar, SolarSystem, Surface, Special}) {
    SCOPED_TRACE(level);
    freshWorld();
    placeOn(level);
    ship.heading = 0;
    ship.speed = 3;
    ship.thrusting = 1;
    move(1.0); // three cells east of the recorded cell
    bool shown = level == Interstellar || level == SolarSystem;
    EXPECT_EQ(events.trail.has_value(), shown);
  }
}

TEST_F(FlightTest, CraftStopsAtTheLastFreeCellBeforeASolidOne) {
  placeOn(Surface);
  ship.x = ship.y = 10;
  ship.cellX = ship.cellY = 10;
  worldState.surface.at(14, 10).flags = tileSolid;
  bool stopped = false;
  // Trim speed is 15, so a move covers 0.3 cells. The limit of 100 rounds would carry the craft 30
  // cells, far past the solid one, and ends the loop if it never stops.
  for (int i = 0; i < 100 && !stopped; ++i) {
    step({KeyRight}, 0.02, false);
    // Read between step and move, since the navigation step is what notices the solid cell and
    // puts the craft back on cell 13.
    stopped = ship.speed == 0;
    move(0.02);
  }
  ASSERT_TRUE(stopped);
  EXPECT_EQ(ship.x, 13);
  EXPECT_EQ(ship.y, 10);
}

TEST_F(FlightTest, TEndsTheStepAfterKAndM) {
  auto [x, y] = interstellarCell(true); // Space here would enter a system
  placeOn(Interstellar);
  ship.x = x;
  ship.y = y;
  // K and M are handled before T and still act. The keys handled after it do not: auto brake stays
  // off, and neither Space nor Ctrl+X changes the level.
  step({KeyK, KeyM, KeyT, KeyF3, KeySpace, KeyCtrl, KeyX});
  EXPECT_TRUE(events.openConsole);
  EXPECT_TRUE(events.ring.has_value());
  EXPECT_TRUE(events.mover.has_value());
  EXPECT_FALSE(navigation.autoBrake);
  EXPECT_EQ(worldState.level, Interstellar);
  EXPECT_TRUE(events.messages.empty());
}

// P answers as the console's "/ping" does, one answer per ready action timer.
TEST_F(FlightTest, HeldPPingsOncePerHalfSecond) {
  placeOn(Interstellar);
  step({KeyP});
  EXPECT_EQ(history.pings, 1);
  for (int i = 0; i < 24; ++i) { // 0.48 s more of P held
    // The time given to step does not move the clock, so it is advanced by hand. 24 rounds make
    // 0.48 s, just short of the half second; the 0.03 s after the loop takes it to 0.51.
    advanceHeadlessClock(0.02);
    step({KeyP}, 0.02, false);
  }
  EXPECT_EQ(history.pings, 1);
  advanceHeadlessClock(0.03);
  step({KeyP}, 0.02, false);
  EXPECT_EQ(history.pings, 2);
}

// A launch's id is the draw taken before a level change of the same step
// reseeds the sequence.
TEST_F(FlightTest, LaunchDrawsItsIdBeforeTheLevelChangeOfTheSameStep) {
  auto [x, y] = interstellarCell(true);
  placeOn(Interstellar);
  ship.x = x;
  ship.y = y;
  reseedRandom(7);
  const uint32_t firstDraw = randomWord();
  // Seeding again rewinds the sequence, so the launch receives the same draw that was just read.
  reseedRandom(7);
  advanceHeadlessClock(1.0);
  NavEvents report;
  // Called directly with its own events, so the report holds this step alone: the launch and the
  // level change together.
  navigationStep(ship, *grid, 0, frameInput({KeyM, KeySpace}), report);
  EXPECT_EQ(worldState.level, SolarSystem);
  ASSERT_TRUE(report.mover.has_value());
  EXPECT_EQ(report.mover->id, firstDraw);
  ASSERT_EQ(report.messages.size(), 1u);
  EXPECT_EQ(report.messages[0], "Entering solar system");
}

TEST_F(FlightTest, ActionKeysWaitForTheTimerAndKLeavesItReady) {
  placeOn(Interstellar);
  step({KeyK}, 0, false); // the fixture's timer is ready, and K keeps it so
  step({KeyK}, 0, false);
  EXPECT_EQ(history.rings, 2);
  step({KeyF3}, 0, false);
  EXPECT_TRUE(navigation.autoBrake);
  step({KeyF3, KeyK}, 0, false); // restarted: nothing for 0.5 s
  EXPECT_TRUE(navigation.autoBrake);
  EXPECT_EQ(history.rings, 2);
  advanceHeadlessClock(0.4);
  // A press that comes too early must not restart the timer. If it did, the press at 0.6 s would
  // come only 0.2 s after the restart and be ignored.
  step({KeyF3}, 0, false);
  EXPECT_TRUE(navigation.autoBrake);
  advanceHeadlessClock(0.2);
  step({KeyF3}, 0, false);
  EXPECT_FALSE(navigation.autoBrake);
}

TEST_F(FlightTest, MoversOnlyOnFlightLevels) {
  for (int level : {GalaxyMap, Interstellar, Planet, Surface, Special}) {
    SCOPED_TRACE(level);
    freshWorld();
    placeOn(level);
    step({KeyM});
    EXPECT_EQ(events.mover.has_value(), isFlightLevel(level));
  }
}

TEST_F(FlightTest, TheFirstStepCreatesTheActionTimer) {
  resetNavigation();
  placeOn(Interstellar);
  step({KeyF3});
  EXPECT_TRUE(navigation.timerCreated);
  EXPECT_FALSE(navigation.autoBrake); // started this step: not ready yet
  // No clock call is needed here, because step without its third argument lets the action keys act
  // at once.
  step({KeyF3});
  EXPECT_TRUE(navigation.autoBrake);
}
