// Labels: slow
// Readable text in the real window: the help screen of --readable in raised
// colours, and the universe around the craft the same pixel for pixel.
#include <gtest/gtest.h>

#include <set>

#include "base/contrast.h"
#include "ui/palette.h"
#include "world/view_geometry.h"
#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {

struct Seen {
  std::vector<uint32_t> universe; // the view and the margins, less the frame-rate row
  std::set<uint32_t> helpInks;    // the help's text colours above its legend
};

bool universePixel(int x, int y) {
  const bool view = x >= viewLeft && x < viewRight && y >= viewTop && y < viewBottom;
  return view || ((x < 216 || x >= 816) && !(x < 216 && y < 8));
}

// The start location at rest, then its help screen, seen through the window.
void play(const std::string& display, const std::vector<std::string>& args, Seen& seen) {
  GameProcess game(display, args);
  ASSERT_TRUE(gameInPlay(game, 1.5));
  std::vector<uint32_t> frame = game.capture();
  ASSERT_EQ(frame.size(), 1024u * 768u);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (universePixel(x, y)) seen.universe.push_back(pixelAt(frame, x, y));

  ASSERT_TRUE(game.sendKey("F1"));
  std::vector<uint32_t> help;
  for (int i = 0; i < 100 && readText(help, 0, 8, 12) != " Help Screen"; ++i) {
    sleepSeconds(0.05);
    help = game.capture();
  }
  ASSERT_EQ(readText(help, 0, 8, 12), " Help Screen");
  // From row 4 to the legend's heading: the headings and the entries. Row
  // 2's colour is left from whichever frame came before.
  int legend = 24;
  while (legend < 768 && readText(help, 0, legend, 8) != " LEGEND") legend += 8;
  ASSERT_LT(legend, 768);
  for (int y = 24; y < legend; ++y)
    for (int x = 0; x < 1024; ++x)
      if (pixelAt(help, x, y) != 0) seen.helpInks.insert(pixelAt(help, x, y) | 0xFF000000u);
  EXPECT_TRUE(game.running()) << game.standardError();
}

uint32_t designed(InterfaceColour role) { return interfaceColourRoles[role].designed; }
uint32_t raised(InterfaceColour role) {
  return raiseContrast(designed(role), interfaceColourRoles[role].background, readableContrast);
}

} // namespace

TEST(ReadableWindow, HelpIsRaisedAndTheUniverseIsTheSame) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  Seen plain, readable;
  play(server.display(), {"--scale", "1"}, plain);
  play(server.display(), {"--scale", "1", "--readable"}, readable);
  ASSERT_FALSE(HasFatalFailure());

  const InterfaceColour helpRoles[] = {HelpSection, HelpGroup, HelpKey, HelpDescription};
  std::set<uint32_t> designedInks, raisedInks;
  for (InterfaceColour role : helpRoles) {
    designedInks.insert(designed(role));
    raisedInks.insert(raised(role));
  }
  EXPECT_EQ(plain.helpInks, designedInks);
  EXPECT_EQ(readable.helpInks, raisedInks);
  for (uint32_t ink : readable.helpInks) EXPECT_GE(contrastRatio(ink, 0xFF000000u), readableContrast);

  ASSERT_EQ(plain.universe.size(), readable.universe.size());
  size_t lit = 0, differ = 0;
  for (size_t i = 0; i < plain.universe.size(); ++i) {
    lit += plain.universe[i] != 0;
    differ += plain.universe[i] != readable.universe[i];
  }
  EXPECT_EQ(differ, 0u) << "universe pixels changed by --readable";
  EXPECT_GT(lit, 100u) << "stars in view";
}
