// A descent played with real key events under a private X server: from a
// bookmarked star system down to a landing area and back up with Ctrl+X.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "nav/nav_fixture.h"
#include "x11/xvfb.h"
#include "platform/headless/headless.h"
#include "world/view_geometry.h"

namespace {


// A rocky planet (never water under the shuttle) with a disc wide enough
// that a timed trim lands on it.
bool wideRockyPlanet(const Body& b) { return b.kind == RockyPlanet && b.width >= 4096 && b.width <= 8192; }

constexpr uint32_t craftColour = 0x96FA96;
constexpr uint32_t markerColour = 0xC800C8;

// Whether the craft's cell, the view's middle, shows exactly `symbol` in the
// craft's colour. Going up leaves the "X" marker on the craft's own cell,
// drawn over it; its pixels say nothing.
bool showsCraft(const std::vector<uint32_t>& pixels, int symbol) {
  if (pixels.size() != 1024u * 768u) return false;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      bool ink = platform.font[symbol][row] & (0x80 >> column);
      uint32_t pixel = pixels[size_t(viewMiddleY + row) * 1024 + size_t(viewMiddleX + column)];
      if (pixel != markerColour && ink != (pixel == craftColour)) return false;
    }
  return true;
}

size_t viewDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t differ = 0;
  if (a.size() != b.size()) return a.size() + b.size();
  for (int y = viewTop; y < viewBottom; ++y)
    for (int x = viewLeft; x < viewRight; ++x)
      if (a[size_t(y) * 1024 + size_t(x)] != b[size_t(y) * 1024 + size_t(x)]) ++differ;
  return differ;
}

struct Descent {
  GameProcess& game;
  std::vector<uint32_t> last;

  // Holds the key long enough for a frame to see it; then waits out the
  // action timer and the 25-frame transition.
  void press(const std::string& key, double hold = 0.2) {
    ASSERT_TRUE(game.keyDown(key));
    sleepSeconds(hold);
    ASSERT_TRUE(game.keyUp(key));
    sleepSeconds(1.0);
  }

  // The craft shows `symbol` within a few seconds and the view differs from
  // the capture taken at the previous level.
  void expectLevel(const char* what, int symbol) {
    SCOPED_TRACE(what);
    std::vector<uint32_t> now;
    for (int i = 0; i < 30 && !showsCraft(now, symbol); ++i) {
      now = game.capture();
      if (!showsCraft(now, symbol)) sleepSeconds(0.1);
    }
    int seen = -1;
    for (int c : {234, 227, int('@')})
      if (showsCraft(now, c)) seen = c;
    EXPECT_EQ(seen, symbol);
    if (!last.empty()) {
      EXPECT_GT(viewDifference(last, now), 100u);
    }
    EXPECT_TRUE(game.running()) << game.standardError();
    last = now;
  }
};

} // namespace

// Labels: slow
TEST(Descent, FromABookmarkedSystemToALandingAreaAndBackUp) {
  navtest::freshWorld();
  const auto target = navtest::findPlanet(wideRockyPlanet);
  ASSERT_TRUE(target) << "no wide rocky planet near the start";
  std::string error;
  usePlatform(headlessBackend());
  ASSERT_TRUE(openWindow("font", error)) << error; // the glyphs to compare with

  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameWindowShown(game));
  // The bookmarks load once the title screen is passed.
  ASSERT_TRUE(writeBookmarks(game, {navtest::cellText(target->sx, target->sy), target->path()}));
  ASSERT_TRUE(game.passTitle());
  sleepSeconds(1.5); // dt is 0 during the first second

  Descent d{game, {}};
  d.expectLevel("start location", 234);
  d.press("1");
  d.expectLevel("inter-stellar cell of the system", 234);
  d.press("space");
  d.expectLevel("solar system", 234);
  d.press("2");
  d.last.clear(); // the same level, only another place in it
  d.expectLevel("on the planet's cell", 234);
  d.press("space");
  d.expectLevel("orbit", 234);

  // Entered with heading north, the craft waits two disc radii south of the
  // centre; trim north for about that distance at 15 cells per second.
  const double radius = std::nearbyint(target->body.height * 0.5 / 128);
  d.press("Up", 2 * radius / 15);
  d.press("space");
  d.expectLevel("planet map", 227);
  d.press("space");
  d.expectLevel("landing area", '@');

  d.press("ctrl+x");
  d.expectLevel("back on the planet map", 227);
  d.press("ctrl+x");
  d.expectLevel("back in orbit", 234);
  d.press("ctrl+x");
  d.expectLevel("back in the system", 234);

  ASSERT_TRUE(game.sendKey("Escape"));
  EXPECT_EQ(game.waitExit(10), 0) << game.standardError();
  std::ifstream log(game.workDir() + "/data/bookmarks.log");
  EXPECT_FALSE(log.good()); // recalling never logs
}
