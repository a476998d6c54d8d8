// The frame cycle's half of navigation: what a step reports reaches the
// message log, the console and the effects only when it is carried out.
#include <gtest/gtest.h>

#include <string>

#include "app/game.h"
#include "app/game_frame.h"
#include "fx/effects.h"
#include "nav/nav_fixture.h"
#include "ui/console.h"
#include "ui/messages.h"

using namespace navtest;

namespace {

struct CarryOut : NavTest {
  void SetUp() override {
    resetGame();
    NavTest::SetUp();
    worldState.level = Interstellar;
    updateLevelExtents(worldState);
    ship.x = ship.y = 4194304;
  }
};

} // namespace

TEST_F(CarryOut, EachPartReachesItsOwnerInOrder) {
  NavEvents report;
  report.messages = {"Landing shuttle launched", "Landing"};
  report.bookmarkFailures = {"No space left on device"};
  report.ping = true;
  carryOutNavEvents(report);
  EXPECT_EQ(messageLog.lines[4], "Landing shuttle launched");
  EXPECT_EQ(messageLog.lines[3], "Landing");
  EXPECT_EQ(messageLog.lines[2], "Bookmark not saved: No space left on device");
  EXPECT_EQ(messageLog.lines[1], "PING: 0");
  EXPECT_FALSE(console.open);
  EXPECT_EQ(particleCount(), 0u);

  report = NavEvents();
  report.trail = TrailEmit{10, 10, 13, 10, 0xFF808080u, 1.0f};
  carryOutNavEvents(report);
  EXPECT_GT(particleCount(), 0u);
  EXPECT_EQ(moverCount(), 0u);
  EXPECT_EQ(messageLog.lines[1], "PING: 0");
}

// K, M and T in one step: nothing shows until the frame cycle carries the
// report out, then the ring, the mover and the open console all do.
TEST_F(CarryOut, ARealStepShowsOnlyOnceCarriedOut) {
  step({KeyK, KeyM, KeyT});
  ASSERT_TRUE(events.openConsole);
  EXPECT_EQ(particleCount(), 0u);
  EXPECT_EQ(moverCount(), 0u);
  EXPECT_FALSE(console.open);
  carryOutNavEvents(events);
  EXPECT_TRUE(console.open);
  EXPECT_EQ(particleCount(), 9u);
  EXPECT_EQ(moverCount(), 1u);
  EXPECT_EQ(messageLog.lines[1], "");
}

TEST_F(CarryOut, ALevelChangeReachesTheLog) {
  auto [x, y] = interstellarCell(true);
  ship.x = x;
  ship.y = y;
  step({KeySpace});
  ASSERT_EQ(worldState.level, SolarSystem);
  EXPECT_EQ(messageLog.lines[1], "");
  carryOutNavEvents(events);
  EXPECT_EQ(messageLog.lines[1], "Entering solar system");
}
