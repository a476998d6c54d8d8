// What the entry routine draws itself: the edge arrows, the craft's markers
// and the margin starfield.
#include <gtest/gtest.h>

#include <cmath>

#include "app/game_frame.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "noise/noise.h"
#include "nav/world_state.h"

namespace {

// Every character is a full block, so a drawn cell is a filled 8 x 8 square.
class FrameDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    usePlatform(headlessBackend());
    // With all 64 pixels of a glyph set, cellIs can demand one colour for the whole square and
    // drawnCells can judge a cell by one pixel.
    for (auto& glyph : platform.font)
      for (uint8_t& row : glyph) row = 0xFF;
    resetWorldState();
    clearPage();
  }
  static bool cellIs(int x, int y, uint32_t colour) {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (readPixel(x + c, y + r) != colour) return false;
    return true;
  }
  // Samples the top left pixel of each cell, so it counts right only for solid glyphs placed on
  // multiples of 8; opaque black counts as empty.
  static int drawnCells() {
    int n = 0;
    for (int y = 0; y < screenHeight; y += 8)
      for (int x = 0; x < screenWidth; x += 8) n += readPixel(x, y) != 0xFF000000u;
    return n;
  }
};

} // namespace

TEST_F(FrameDrawing, EdgeArrowsPointAtBodiesOutsideTheView) {
  struct Row {
    int dx, dy;
    int x, y; // where the arrow lands; x < 0: no arrow
  };
  // The craft's cell is drawn at 512,344 and offsets are limited to 36 cells each way. For -80,10
  // the arrow lands at x = 512 - 36 * 8 = 224 and y = 344 + 10 * 8 = 424.
  const Row rows[] = {
      {50, -50, 800, 56},   // equal magnitudes: vertical
      {-80, 10, 224, 424},  // left
      {37, 0, 800, 344},    // right
      {0, 40, 512, 632},    // down
      {36, -36, -1, -1},    // in view: nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.dx) + "," + std::to_string(row.dy));
    clearPage();
    StarSystem& system = worldState.starSystem;
    system = StarSystem();
    system.sunCount = 1;
    system.bodies[0].x = 500 + row.dx;
    system.bodies[0].y = 500 + row.dy;
    system.bodies[0].colour = 0xFFC86400;
    // The nearest whole cell is 500,500, the point the offsets in the table are counted from.
    Ship craft(500.2, 499.9, 0.0f);
    drawEdgeArrows(craft);
    if (row.x < 0) {
      EXPECT_EQ(drawnCells(), 0);
    } else {
      EXPECT_TRUE(cellIs(row.x, row.y, 0xFFC86400));
      EXPECT_EQ(drawnCells(), 1);
    }
  }
}

TEST_F(FrameDrawing, EveryBodyOfTheSystemGetsItsArrow) {
  StarSystem& system = worldState.starSystem;
  system.sunCount = 2;
  system.planetCount = 1;
  system.bodies[0] = Body();
  system.bodies[0].x = 100;
  system.bodies[1].x = 900;
  system.bodies[2].y = 900;
  // Bodies 0 and 1 move level with the craft, while body 2 keeps its 900: one arrow each to the
  // left, right and bottom, in separate cells that can be counted.
  for (Body& body : system.bodies) body.y = body.y ? body.y : 512;
  system.bodies[2].x = 512;
  for (Body& body : system.bodies) body.colour = 0xFF808080;
  Ship craft(512, 512, 0.0f);
  drawEdgeArrows(craft);
  EXPECT_EQ(drawnCells(), 3);
}

TEST_F(FrameDrawing, MarginStarfieldIsTheSameEveryTime) {
  fillRampValues();
  buildPermutationTable(1.0, 9);
  forgetMarginStarfield();
  drawMarginStarfield();
  Page first = drawingPage();
  seedPermutationTables(77, 8); // other tables change; table 9 does not
  // Without this, stars left from the first drawing would satisfy the comparison even if the
  // second call drew nothing.
  clearPage();
  drawMarginStarfield();
  EXPECT_EQ(first.pixels, drawingPage().pixels);
  int stars = drawnCells();
  EXPECT_GT(stars, 0);
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 224; x < 800; ++x) ASSERT_EQ(readPixel(x, y), 0xFF000000u) << "inside the margins";
}

TEST_F(FrameDrawing, CraftHeadingMarkerAndTheObjectJustLeft) {
  struct Row {
    double heading;
    int markerX, markerY;
    int headingX, headingY;
    int leftX, leftY; // x < 0: no "X"
  };
  // The heading marker sits ten cells out, 80 pixels, with angles running anticlockwise on screen.
  // In the third row the object is 18 cells right and 10 up: 512 + 144 = 656 and 344 - 80 = 264.
  const Row rows[] = {
      {0.0, -100, -100, 592, 344, -1, -1},
      {1.5707963267948966, 0, 0, 512, 264, -1, -1},
      {3.141592653589793, 530, 490, 432, 344, 656, 264},
      {0.0, 548, 500, 592, 344, -1, -1}, // 36 cells away: not drawn
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heading);
    clearPage();
    Ship craft(512, 500, 0.0f);
    craft.heading = row.heading;
    craft.markerX = row.markerX;
    craft.markerY = row.markerY;
    drawCraftAndMarkers(craft);
    EXPECT_TRUE(cellIs(512, 344, 0xFF96FA96));
    EXPECT_TRUE(cellIs(row.headingX, row.headingY, 0xFF00FF00));
    if (row.leftX >= 0) {
      EXPECT_TRUE(cellIs(row.leftX, row.leftY, 0xFFC800C8));
    }
    // The total also catches a stray "X" in rows that expect none.
    EXPECT_EQ(drawnCells(), row.leftX >= 0 ? 3 : 2);
  }
}
