// A whole game with readable text, turned on by the option or the settings
// file: the panels, readouts, log and console raised, the universe's cells
// exactly as without it.
#include <gtest/gtest.h>

#include <set>

#include "app/game.h"
#include "base/contrast.h"
#include "play_directory.h"
#include "ui/palette.h"
#include "world/view_geometry.h"

namespace {

using playtest::PlayDirectory;

constexpr uint32_t black = 0xFF000000u;

class ReadableGame : public PlayDirectory {
 protected:
  void TearDown() override {
    PlayDirectory::TearDown();
    setReadableText(false);
  }

  // One frame with these keys held and this key typed.
  static void frameWith(std::initializer_list<int> held, const std::string& key = {}) {
    for (int k : held) setKeyHeld(k, true);
    if (!key.empty()) postKey(key);
    ASSERT_TRUE(frame());
    for (int k : held) setKeyHeld(k, false);
  }

  // A console line typed and sent the player's way: T, the characters, Enter.
  static void send(const std::string& line, bool enter = true) {
    advanceHeadlessClock(1.0); // the action timer lets T act
    frameWith({KeyT}, "t");
    for (char c : line) frameWith({}, std::string(1, c));
    if (enter) frameWith({KeyEnter});
  }

  // The page after a few frames of play from the start location: two lines
  // in the log and a line being typed in the console.
  std::vector<uint32_t> playedPage(const std::vector<std::string>& args, const std::string& ini) {
    playtest::writeFile("data/server.ini", ini);
    postKey(" ");
    EXPECT_EQ(startGame(args, sink_, sink_), -1);
    started_ = true;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(frame());
    send("/ping");
    send("/ping");
    send("hello", false);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x) pixels.push_back(readPixel(x, y));
    endGame();
    started_ = false;
    return pixels;
  }
};

// The view and the margin starfield, less the frame-rate readout's row.
bool universeCell(int x, int y) {
  const bool view = x >= viewLeft && x < viewRight && y >= viewTop && y < viewBottom;
  const bool margin = (x < 216 || x >= 816) && !(x < 216 && y < 8);
  return view || margin;
}

// Interface cells that hold an ink below the readable contrast against the
// page's black.
int darkInterfaceCells(const std::vector<uint32_t>& pixels) {
  int dark = 0, inked = 0;
  for (int y = 0; y < screenHeight; y += 8)
    for (int x = 0; x < screenWidth; x += 8) {
      if (universeCell(x, y)) continue;
      std::set<uint32_t> ink;
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) ink.insert(pixels[size_t(y + r) * screenWidth + size_t(x + c)]);
      ink.erase(black);
      if (ink.empty()) continue;
      ++inked;
      // A margin star can share a cell with a panel's side; both are inks over black.
      bool readable = true;
      for (uint32_t colour : ink) readable = readable && contrastRatio(colour, black) >= readableContrast;
      dark += !readable;
    }
  EXPECT_GT(inked, 200) << "panels, readouts, log and console drawn";
  return dark;
}

// Whether a row of cells from (x, y) holds any ink.
bool inkIn(const std::vector<uint32_t>& pixels, int x, int y, int cells) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8 * cells; ++c)
      if (pixels[size_t(y + r) * screenWidth + size_t(x + c)] != black) return true;
  return false;
}

} // namespace

TEST_F(ReadableGame, RaisesTheInterfaceAndLeavesTheUniverse) {
  const std::string plain = "localhost\n11000\n";
  const std::vector<uint32_t> designed = playedPage({"quorvane"}, plain);
  const std::vector<uint32_t> byOption = playedPage({"quorvane", "--readable"}, plain);
  const std::vector<uint32_t> bySettings = playedPage({"quorvane"}, plain + "readable = 1\n");
  const std::vector<uint32_t> turnedOff = playedPage({"quorvane"}, plain + "readable = 0\n");

  for (int y : {656, 664, 752}) EXPECT_TRUE(inkIn(byOption, 224, y, 7)) << "log and console at y " << y;
  EXPECT_GT(darkInterfaceCells(designed), 100);
  EXPECT_EQ(darkInterfaceCells(byOption), 0);
  EXPECT_EQ(bySettings, byOption);
  EXPECT_EQ(turnedOff, designed);

  size_t universe = 0, differ = 0, lit = 0;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      if (!universeCell(x, y)) continue;
      const size_t i = size_t(y) * screenWidth + size_t(x);
      ++universe;
      differ += designed[i] != byOption[i];
      lit += designed[i] != black;
    }
  EXPECT_EQ(differ, 0u) << "of " << universe << " universe pixels";
  EXPECT_GT(lit, 100u) << "stars in view";
}
