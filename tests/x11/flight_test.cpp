// The real game flown with real key events under a private X server: the
// start view around the craft, then W held for a moment moves the craft
// north and scrolls the view by as many cells as the readout says.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {


struct Coords {
  long x = 0, y = 0;
  bool read = false;
};

// The first information line, "Coords: x - y", read off a capture.
Coords coordsShown(const std::vector<uint32_t>& pixels) {
  Coords c;
  std::string line = readText(pixels, 232, 16, 33);
  char tail = 0;
  c.read = std::sscanf(line.c_str(), "Coords: %ld - %ld%c", &c.x, &c.y, &tail) == 2;
  return c;
}

// View cells (8 x 8 pixels) holding anything but black, the craft's own
// cell left out.
int litViewCells(const std::vector<uint32_t>& pixels) {
  int lit = 0;
  for (int cy = viewTop; cy < viewBottom; cy += 8)
    for (int cx = viewLeft; cx < viewRight; cx += 8) {
      if (cx == viewMiddleX && cy == viewMiddleY) continue;
      bool any = false;
      for (int i = 0; i < 64 && !any; ++i) any = pixelAt(pixels, cx + i % 8, cy + i / 8) != 0;
      lit += any;
    }
  return lit;
}

// Whether `after` shows the left part of the view of `before` moved `rows`
// cells down, as a craft that flew `rows` cells north sees it. The craft's
// column, where its exhaust and markers are, is left out.
bool scrolledDown(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                  long rows) {
  if (rows <= 0 || rows >= 73) return false;
  for (int y = viewTop; y + 8 * rows < viewBottom; ++y)
    for (int x = viewLeft; x < 480; ++x)
      if (pixelAt(before, x, y) != pixelAt(after, x, y + 8 * static_cast<int>(rows))) return false;
  return true;
}

size_t viewDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t differ = 0;
  for (int y = viewTop; y < viewBottom; ++y)
    for (int x = viewLeft; x < viewRight; ++x) differ += pixelAt(a, x, y) != pixelAt(b, x, y);
  return differ;
}

class Flight : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loadGameFont(error)) << error;
    REQUIRE_XVFB(server);
    ASSERT_TRUE(gameWindowShown(game));
    ASSERT_TRUE(game.passTitle());
    sleepSeconds(1.5); // dt is 0 during the first second, so nothing moves before
  }

  std::vector<uint32_t> capture() {
    std::vector<uint32_t> pixels = game.capture();
    EXPECT_EQ(pixels.size(), 1024u * 768u);
    if (pixels.size() != 1024u * 768u) pixels.assign(1024u * 768u, 0);
    return pixels;
  }

  XvfbServer server;
  GameProcess game{server.display()};
};

TEST_F(Flight, StartViewShowsSpaceAroundTheCraft) {
  std::vector<uint32_t> shot = capture();
  EXPECT_TRUE(showsCraft(shot, 234));
  Coords at = coordsShown(shot);
  ASSERT_TRUE(at.read) << readText(shot, 232, 16, 33);
  EXPECT_EQ(at.x, 4194312);
  EXPECT_EQ(at.y, 4194292);
  EXPECT_GT(litViewCells(shot), 100) << "the nebula and stars of the start location";

  // The margin stars are grey dots brighter than 200; the frame-rate text
  // in row 1 and the panels' left borders in column 28 are the only other
  // things drawn in the margin.
  int stars = 0, foreign = 0;
  for (int y = 8; y < 768; ++y)
    for (int x = 0; x < 216; ++x) {
      uint32_t p = pixelAt(shot, x, y);
      if (p == 0) continue;
      uint32_t r = p >> 16, g = p >> 8 & 0xFF, b = p & 0xFF;
      (r == g && g == b && r > 200 ? stars : foreign) += 1;
    }
  EXPECT_GT(stars, 0);
  EXPECT_EQ(foreign, 0);
  EXPECT_TRUE(game.running()) << game.standardError();
}

// Labels: slow
TEST_F(Flight, HoldingWFliesNorthAndScrollsTheView) {
  std::vector<uint32_t> start = capture();
  Coords from = coordsShown(start);
  ASSERT_TRUE(from.read);

  ASSERT_TRUE(game.keyDown("w"));
  sleepSeconds(0.7);
  ASSERT_TRUE(game.keyUp("w"));
  std::vector<uint32_t> flown = capture();
  Coords to = coordsShown(flown);
  ASSERT_TRUE(to.read) << readText(flown, 232, 16, 33);
  EXPECT_EQ(to.x, from.x) << "heading north moves only y";
  EXPECT_LT(to.y, from.y - 3) << "W engages the thrusters at 15 cells per second and more";
  EXPECT_TRUE(showsCraft(flown, 234));
  EXPECT_GT(viewDifference(start, flown), 100u);

  // The readout is taken after the frame's move and the view before it, so
  // the view may lag the readout by one cell.
  long moved = from.y - to.y;
  EXPECT_TRUE(scrolledDown(start, flown, moved) || scrolledDown(start, flown, moved - 1))
      << "moved " << moved << " cells";

  // Released, the engaged thrusters keep the speed: the craft flies on.
  sleepSeconds(0.3);
  Coords later = coordsShown(capture());
  ASSERT_TRUE(later.read);
  EXPECT_LT(later.y, to.y);
  EXPECT_TRUE(game.running()) << game.standardError();
}

} // namespace
