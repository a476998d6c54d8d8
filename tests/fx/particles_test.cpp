// Particle emitters, drift, fading, expiry and the view-square draw bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "fx/effects.h"
#include "world/code_font.h"
#include "platform/headless/headless.h"

namespace {
using Cell = std::pair<double, double>;

// Positions in the order of emission (the list holds the newest first).
std::vector<Cell> emitted() {
  std::vector<Cell> cells;
  // The walk moves the list's one shared cursor, so this must not be called from inside another
  // walk of the particles.
  for (Particle* p = effects.particleList.first(); p; p = effects.particleList.next())
    cells.insert(cells.begin(), {p->x, p->y});
  return cells;
}

void start() {
  clearEffects();
  useCodeFont(500.0);
}

// Adds a particle born at the current clock time, so start() has to set the clock first. The list
// owns it; the returned pointer holds until the particle is removed.
Particle* addParticle(double x, double y, uint32_t colour, float lifetime, float speed,
                      float heading) {
  effects.particleList.pushFront(std::make_unique<Particle>(0, 0, colour, programClock(), lifetime,
                                                    uint8_t(249), speed, heading));
  Particle* p = effects.particleList.first();
  // Set after construction so that the test's exact fractional position is what gets drawn and
  // moved.
  p->x = x;
  p->y = y;
  return p;
}

constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

// The starting cell gets no particle. From (10, 10) to (13, 14) the distance is 5, and the cells
// match five steps of (0.6, 0.8): (10.6, 10.8) rounds to (11, 11). From 0.4 to 2.6 there is room
// for two unit steps, 1.4 and 2.4, so cell 3 stays empty. The limit is on the straight-line
// distance: 91 cells on both axes make 128.7 and emit nothing.
TEST(EmitTrail, ParticlesLandOnTheCellsTowardsTheSecondPoint) {
  struct Row {
    double x1, y1, x2, y2;
    std::vector<Cell> cells;
  } rows[] = {
      {10.2, 5, 9, 5, {{9, 5}}},
      {10, 10, 13, 14, {{11, 11}, {11, 12}, {12, 12}, {12, 13}, {13, 14}}},
      {0, 0, 1, 7, {{1, 7}}}, // one step in x is enough for a single particle
      {3.2, 4.1, 2.9, 3.8, {}},
      {0.4, 0, 2.6, 0, {{1, 0}, {2, 0}}},
      {5, 5, 5, 2, {{5, 4}, {5, 3}, {5, 2}}},
      // Wraps and jumps: more than 128 cells apart emits nothing.
      {0.2, 100, 8388607, 100, {}},
      {8388607, 3, 0.2, 3, {}},
      {0, 0, 91, 91, {}},
      {0, 0, 0, 128.6, {}},
      {1e300, 0, -1e300, 0, {}},
      {std::nan(""), 0, 5, 5, {}},
      {0, inf, 5, 5, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x1) + "," + std::to_string(row.y1) + " -> " +
                 std::to_string(row.x2) + "," + std::to_string(row.y2));
    start();
    emitTrail(row.x1, row.y1, row.x2, row.y2, 0xFF102030, 1.0f);
    EXPECT_EQ(emitted(), row.cells);
  }
}

TEST(EmitTrail, LongestTrailAndItsParticles) {
  start();
  // A distance of exactly 128 is still accepted. The newest particle, first in the list, lies on
  // the second point.
  emitTrail(0, 0, 128, 0, 0, 0.5f);
  ASSERT_EQ(particleCount(), 128u);
  Particle* p = effects.particleList.first();
  EXPECT_EQ(p->x, 128);
  EXPECT_EQ(p->symbol, 249);
  EXPECT_EQ(p->speed, 0.0f);
  EXPECT_EQ(p->lifetime, 0.5f);
  EXPECT_EQ(p->birthTime, 500.0);
  EXPECT_EQ((std::vector<int>{p->r, p->g, p->b}), (std::vector<int>{128, 0, 255})); // colour 0
}

// The ring is closed at both ends: steps of pi/4 run from 0 up to about 2 pi, which makes one
// particle more than the count. Colour 0 gives yellow here, where a trail gets purple.
TEST(EmitRing, EightMakeNineDriftingFromOneCell) {
  start();
  emitRing(10.6, -3.5, 0, 8, 2.0f);
  ASSERT_EQ(particleCount(), 9u);
  std::vector<float> headings;
  for (Particle* p = effects.particleList.first(); p; p = effects.particleList.next()) {
    EXPECT_EQ(p->x, 11);
    EXPECT_EQ(p->y, -4);
    EXPECT_EQ(p->speed, 2.0f);
    EXPECT_EQ((std::vector<int>{p->r, p->g, p->b}), (std::vector<int>{255, 255, 0}));
    headings.insert(headings.begin(), p->heading);
  }
  EXPECT_EQ(headings[0], 0.0f);
  EXPECT_FLOAT_EQ(headings[2], float(std::numbers::pi / 2));
  EXPECT_GT(headings[8], 6.283f); // just below 2 pi: drifts like the first
  EXPECT_LE(headings[8], float(2 * std::numbers::pi));
  // A count of zero or less emits nothing, not even the extra closing particle.
  for (int count : {0, -4}) {
    start();
    emitRing(0, 0, 0, count, 1.0f);
    EXPECT_EQ(particleCount(), 0u) << count;
  }
}

// The colour is scaled by 1 - age / lifetime: at 0.75 s, 128 becomes 32 and 255 becomes 63.75,
// drawn as 64. Age comes from the clock and birth time, not from the dt argument, and the stored
// colour is not worn down, so the row for 0.7 can follow the one for 1.0. A particle outlives an
// age equal to its lifetime, so the row that expires it must come last.
TEST(UpdateParticles, FadeToBlackThenExpire) {
  start();
  emitTrail(1, 0, 0, 0, 0, 1.0f); // one purple particle on cell (0, 0)
  struct Row {
    double age;
    uint32_t colour;
    size_t left;
  } rows[] = {{0, 0xFF8000FF, 1},   {0.5, 0xFF400080, 1}, // 127.5 -> 128
              {0.75, 0xFF200040, 1}, {1.0, 0, 1},         // drawn black
              // fade 0.3f: 255 x 0.3f is 76.500003, 77; a float product is 76.5, 76
              {0.7, 0xFF26004D, 1},
              {1.001, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.age);
    setHeadlessClock(500.0 + row.age);
    // Without this, pixels of the previous row would still be lit when a black or expired particle
    // is checked.
    clearPage();
    updateParticles(0, 0, 36, 36, 0.1);
    EXPECT_EQ(particleCount(), row.left);
    if (row.colour != 0) {
      EXPECT_EQ(codeAt(512, 344), 249);
      EXPECT_EQ(colourAt(512, 344), row.colour);
    } else {
      EXPECT_EQ(litPixels(), 0);
    }
  }
}

// The floor applies to the size of the speed, so a negative speed drifts backwards: -4 for 0.5 s
// moves x by -2.
TEST(UpdateParticles, OnlyParticlesAboveTheSpeedFloorDrift) {
  start();
  struct Row {
    float speed, heading;
    double x, y;
  } rows[] = {{2, 0, 1, 0}, {2, float(std::numbers::pi / 2), 0, -1}, {-4, 0, -2, 0},
              {0, 1, 0, 0},
              // The floor is the real 0.001: 0.001f lies just above it and drifts.
              {0.001f, 0, 0.0005, 0}, {-0.001f, 0, -0.0005, 0},
              {std::nextafter(0.001f, 0.0f), 0, 0, 0}, {-std::nextafter(0.001f, 0.0f), 0, 0, 0}};
  std::vector<Particle*> particles;
  // The raw pointers stay valid through the update because the clock stands still and no particle
  // reaches its lifetime of 9.
  for (const Row& row : rows) particles.push_back(addParticle(0, 0, 0xFFFFFFFF, 9, row.speed, row.heading));
  updateParticles(0, 0, 36, 36, 0.5);
  for (size_t i = 0; i < particles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(particles[i]->x, rows[i].x, 1e-6);
    EXPECT_NEAR(particles[i]->y, rows[i].y, 1e-6);
  }
}

// Particles are placed to the pixel; the view square's edge itself is inside.
TEST(UpdateParticles, DrawnOnlyInsideTheViewSquare) {
  struct Row {
    double x, y;
    int px, py; // -1: not drawn
  } rows[] = {{136, -50, 800, 344},  {136.01, -50, -1, -1}, {64, -50, 224, 344},
              {63.99, -50, -1, -1},  {100, -14, 512, 632},  {100, -13.99, -1, -1},
              {100, -86, 512, 56},   {100, -86.01, -1, -1}, {100.25, -49.5, 514, 348}, {100.0625, -50, 512, 344}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    start();
    addParticle(row.x, row.y, 0xFF00FF00, 1, 0, 0);
    // The square reaches 36 cells, or 288 pixels, each way from the centre at (512, 344), giving
    // edges at 224 and 800 across and 56 and 632 down. A quarter cell is 2 pixels, so 100.25 lands
    // on 514; the half pixel of 100.0625 stays on 512.
    updateParticles(100, -50, 36, 36, 0);
    if (row.px < 0) {
      EXPECT_EQ(litPixels(), 0);
    } else {
      EXPECT_EQ(codeAt(row.px, row.py), 249);
      // 249 has six bits set, so 14 lit pixels mean exactly one whole glyph, not cut off even at
      // the edge.
      EXPECT_EQ(litPixels(), 8 + __builtin_popcount(249));
    }
    EXPECT_EQ(particleCount(), 1u); // out of view is not expired
  }
}
