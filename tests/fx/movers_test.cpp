// Movers: flight, trail, direction characters, the draw bound and lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fx/effects.h"
#include "noise/random.h"
#include "world/code_font.h"

namespace {
constexpr double pi = std::numbers::pi;

void start() {
  clearEffects();
  useCodeFont(100.0);
}
} // namespace

TEST(Movers, FlyStraightAlongTheirHeading) {
  struct Row {
    float heading;
    double x, y;
  } rows[] = {{0, 22, 5}, {float(pi / 2), 20, 3}, {float(pi), 18, 5}, {float(3 * pi / 2), 20, 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heading);
    start();
    launchMover(20, 5, row.heading, 20, 5);
    updateMovers(20, 5, 0.1);
    Mover* m = effects.moverList.first();
    EXPECT_NEAR(m->x, row.x, 1e-5);
    EXPECT_NEAR(m->y, row.y, 1e-5);
    EXPECT_EQ(m->prevX, 20);
    EXPECT_EQ(m->prevY, 5);
  }
}

// Each character covers an eighth of a turn centred on its heading, so '-' gives way to '/' at
// pi/8. Headings outside one turn wrap: -100 plus 16 turns is about 0.53, between pi/8 and 3 pi/8.
TEST(Movers, DirectionCharacterFollowsTheHeading) {
  struct Row {
    double heading;
    char shown;
  } rows[] = {{0, '-'},          {pi / 4, '/'},          {pi / 2, '|'},
              {3 * pi / 4, '\\'}, {pi, '-'},              {5 * pi / 4, '/'},
              {3 * pi / 2, '|'},  {7 * pi / 4, '\\'},     {2 * pi - 0.01, '-'},
              {pi / 8 - 0.01, '-'}, {pi / 8 + 0.01, '/'}, {-100.0, '/'}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heading);
    start();
    launchMover(-3.4, 7.6, float(row.heading), 0, 5);
    updateMovers(0, 0, 0);
    // The mover rounds to cell (-3, 8); at 8 pixels a cell from the craft's place at (512, 344),
    // that is 24 pixels left and 64 down.
    EXPECT_EQ(codeAt(512 - 24, 344 + 64), row.shown);
    EXPECT_EQ(colourAt(512 - 24, 344 + 64), 0xFFFF0000u);
  }
}

// The outermost ring of the view shows no movers.
TEST(Movers, DrawnWithinThirtyFiveCellsOfTheCraft) {
  struct Row {
    double x, y;
    bool drawn;
  } rows[] = {{35, 0, true},   {36, 0, false}, {-35, -35, true}, {0, -36, false},
              {-35.8, 0, true}, {35.9, 0, false}, {1e30, 0, false}}; // cells of rounded positions
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    start();
    // Both positions round before they are compared: -35.8 gives 964.6, cell 965, 35 from the
    // craft's cell 1000; 35.9 gives 1036.3, cell 1036, one too far.
    launchMover(1000.4 + row.x, -200 + row.y, 0, 0, 5);
    updateMovers(1000.4, -200, 0);
    EXPECT_EQ(litPixels() > 0, row.drawn);
  }
}

TEST(Movers, TrailMarksTheCellJustLeft) {
  start();
  launchMover(10.3, 4, 0, 1, 5);
  updateMovers(0, 0, 0.1); // 10.4: same cell
  EXPECT_EQ(particleCount(), 0u);
  updateMovers(0, 0, 0.2); // 10.6: into cell 11
  ASSERT_EQ(particleCount(), 1u);
  Particle* p = effects.particleList.first();
  EXPECT_EQ(p->x, 10);
  EXPECT_EQ(p->y, 4);
  EXPECT_EQ((std::vector<int>{p->r, p->g, p->b}), (std::vector<int>{255, 196, 0}));
  EXPECT_EQ(p->lifetime, 0.667f);
  start();
  launchMover(0, 0, 0, 20, 5);
  updateMovers(0, 0, 1000); // a huge frame time: no endless trail
  EXPECT_EQ(particleCount(), 0u);
}

TEST(Movers, LiveUntilTheirFrameTimesReachTheLifetime) {
  start();
  launchMover(0, 0, 0, 20, 5);
  for (int i = 0; i < 10; ++i) updateMovers(0, 0, 0); // dt 0: no motion, no ageing
  Mover* m = effects.moverList.first();
  EXPECT_EQ(m->x, 0);
  EXPECT_EQ(m->lifetime, 5.0f);
  EXPECT_EQ(particleCount(), 0u);
  for (int i = 0; i < 4; ++i) updateMovers(0, 0, 1.0);
  EXPECT_EQ(moverCount(), 1u);
  // The four updates above left a lifetime of 1; this one brings it to exactly 0, which already
  // removes the mover.
  updateMovers(0, 0, 1.0);
  EXPECT_EQ(moverCount(), 0u);
}

TEST(Movers, UpdatingRemovesExpiredMoversAndKeepsTheRest) {
  start();
  // The survivor stands between two expired movers, so removal is tried at both ends of the list
  // during one walk.
  launchMover(0, 0, 0, 0, 1);
  launchMover(0, 0, 0, 0, 3);
  launchMover(0, 0, 0, 0, 1);
  updateMovers(0, 0, 2);
  ASSERT_EQ(moverCount(), 1u);
  EXPECT_EQ(effects.moverList.first()->lifetime, 1.0f);
}

// The id costs exactly one draw of the shared sequence.
TEST(Movers, IdIsOneDrawOfTheSharedSequence) {
  reseedRandom(77);
  double u = uniformRandom();
  double second = uniformRandom();
  reseedRandom(77);
  start();
  launchMover(0, 0, 0, 0, 1);
  // The factor is 2^32 + 99, so a draw near 1 can pass the 32-bit range. Going through uint64_t
  // makes the id wrap, where a direct cast from double would be undefined.
  EXPECT_EQ(effects.moverList.first()->id, uint32_t(uint64_t(std::nearbyint(u * 4294967395.0))));
  EXPECT_EQ(uniformRandom(), second);
}
