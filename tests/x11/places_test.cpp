// Telling and starting from a place: --goto on the command line of the real
// game, and the console's /where read back by another program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "shot/png.h"
#include "x11/peer_programs.h"
#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {

const char systemMiddle[] = "4194318,4194287#512,512";

// The text at (x, y) with a blank cell after it.
bool waitForText(GameProcess& game, int x, int y, const std::string& text, double seconds) {
  const int cells = static_cast<int>(text.size()) + 1;
  for (double waited = 0; waited < seconds; waited += 0.05) {
    if (readText(game.capture(), x, y, cells) == text) return true;
    sleepSeconds(0.05);
  }
  return false;
}

// The window as a PNG under $QUORVANE_CAPTURES, for a person to look at.
void keepCapture(GameProcess& game, const std::string& name) {
  const char* dir = std::getenv("QUORVANE_CAPTURES");
  if (!dir) return;
  int width = 0, height = 0;
  ScreenPicture picture;
  picture.pixels = game.capture(&width, &height);
  picture.width = width;
  picture.height = height;
  picture.depth = 24;
  std::vector<unsigned char> file;
  if (!picture.pixels.empty() && encodePng(picture, file))
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Opens the console, types the line and confirms it, as a player does,
// once the action timer a key before may have restarted has run out.
::testing::AssertionResult enterLine(GameProcess& game, const std::string& line) {
  sleepSeconds(0.6);
  if (!game.sendKey("t") || !waitForText(game, 224, 752, "> |", 5))
    return ::testing::AssertionFailure() << "the console did not open";
  if (!game.type(line) || !waitForText(game, 224, 752, "> " + line + "|", 10))
    return ::testing::AssertionFailure() << "the line did not show: " << line;
  if (!game.sendKey("Return")) return ::testing::AssertionFailure() << "no Return";
  return ::testing::AssertionSuccess();
}

std::string coords(int64_t x, int64_t y) {
  return "Coords: " + std::to_string(x) + " - " + std::to_string(y);
}

std::string bookmarkLine(GameProcess& game, int n) {
  std::ifstream file(game.workDir() + "/data/bookmarks.ini");
  std::string line;
  for (int i = 1; i <= n && std::getline(file, line); ++i) {
  }
  return line;
}

std::string clipboardOf(const std::string& display) {
  setenv("DISPLAY", display.c_str(), 1);
  ProgramRun run = runProgram({"xclip", "-o", "-selection", "clipboard"}, 5000);
  unsetenv("DISPLAY");
  return run.finished && run.exitStatus == 0 ? run.output : std::string();
}

TEST(Places, GotoStartsThereAndWhereTellsItToOtherPrograms) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display(), {"--goto", systemMiddle});
  ASSERT_TRUE(gameInPlay(game, 1.2));
  EXPECT_TRUE(waitForText(game, 232, 16, "Coords: 512 - 512", 10)) << "not in the system's middle";

  ASSERT_TRUE(game.sendKey("t"));
  ASSERT_TRUE(waitForText(game, 224, 752, "> |", 5));
  ASSERT_TRUE(game.type("/where"));
  ASSERT_TRUE(waitForText(game, 224, 752, "> /where|", 5));
  ASSERT_TRUE(game.sendKey("Return"));
  EXPECT_TRUE(waitForText(game, 224, 656, std::string("Location: ") + systemMiddle, 5));
  EXPECT_EQ(clipboardOf(server.display()), systemMiddle);

  sleepSeconds(0.6); // the action timer T restarted
  ASSERT_TRUE(game.sendKey("t"));
  EXPECT_TRUE(waitForText(game, 224, 752, "> |", 5)) << "the command stayed in the line";
  EXPECT_TRUE(game.running()) << game.standardError();
}

// A path the guide's reader refuses ends the start-up with one line naming
// it, before any window.
TEST(Places, GotoRefusesAnUnreadablePathBeforeTheWindow) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  const std::vector<std::string> rows[] = {
      {"--goto", "12,x"}, {"--goto", "1,2#3,4#5,6#7,8#9,10#11,12#13,14"}, {"--goto"}};
  for (const std::vector<std::string>& args : rows) {
    SCOPED_TRACE(args.back());
    GameProcess game(server.display(), args);
    ASSERT_TRUE(game.started()) << game.error();
    EXPECT_EQ(game.waitExit(10), 2);
    std::string err = game.standardError();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    const std::string named = args.size() > 1 ? "\"" + args[1] + "\"" : "\"\"";
    EXPECT_NE(err.find(named), std::string::npos) << err;
    EXPECT_EQ(game.standardOutput(), "");
    EXPECT_EQ(findWindowByName(server.display(), "Quorvane Client", 0), 0u);
  }
}

// The console's /goto once took any text: garbage went to 0,0, a third
// number or a cut one went somewhere, and a place leading nowhere left the
// craft half way. Each is refused and the craft stays where it was.
TEST(Places, ConsoleGotoRefusesWhatItCannotReadOrReach) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display(), {"--goto", systemMiddle});
  ASSERT_TRUE(gameInPlay(game, 1.2));
  ASSERT_TRUE(waitForText(game, 232, 16, coords(512, 512), 10));
  for (const char* place : {"garbage", "1,2,3", "9999999999,1", "4194312,4194292#512,512#-2,-2"}) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(enterLine(game, std::string("/goto ") + place));
    EXPECT_TRUE(waitForText(game, 224, 656, std::string("Cannot read the place: ") + place, 5));
    EXPECT_TRUE(waitForText(game, 232, 16, coords(512, 512), 1)) << "the craft moved";
    EXPECT_TRUE(showsCraft(game.capture(), 234));
  }
  keepCapture(game, "goto-refused");
  ASSERT_TRUE(enterLine(game, "/where")); // the line was emptied each time
  EXPECT_TRUE(waitForText(game, 224, 656, std::string("Location: ") + systemMiddle, 5));
  EXPECT_TRUE(game.running()) << game.standardError();
}

// A bookmark stored on the Special level once held "0#64,64" and led to
// inter-stellar 0,0; its path now names the landing area and leads back.
TEST(Places, SpecialLevelBookmarkLeadsBack) {
  const std::string special = "4194319,4194287#505,558#-1,-1#256,128#64,64#64,64";
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display(), {"--goto", special});
  ASSERT_TRUE(gameInPlay(game, 1.2));
  ASSERT_TRUE(waitForText(game, 232, 16, coords(64, 64), 10));
  ASSERT_TRUE(enterLine(game, "/where"));
  EXPECT_TRUE(waitForText(game, 224, 656, "Location: " + special, 5));
  sleepSeconds(0.6);
  ASSERT_TRUE(game.hold({"ctrl", "5"}, 100, true));
  for (double waited = 0; waited < 5 && bookmarkLine(game, 5) != special; waited += 0.05)
    sleepSeconds(0.05);
  EXPECT_EQ(bookmarkLine(game, 5), special);
  sleepSeconds(0.6); // the store restarted the action timer

  ASSERT_TRUE(enterLine(game, std::string("/goto ") + systemMiddle));
  ASSERT_TRUE(waitForText(game, 232, 16, coords(512, 512), 10));
  sleepSeconds(0.6);
  ASSERT_TRUE(game.sendKey("5"));
  EXPECT_TRUE(waitForText(game, 232, 16, coords(64, 64), 10));
  EXPECT_TRUE(showsCraft(game.capture(), '@'));
  ASSERT_TRUE(enterLine(game, "/where"));
  EXPECT_TRUE(waitForText(game, 224, 656, "Location: " + special, 5)) << "not back in the level";
  keepCapture(game, "special-bookmark-back");
  EXPECT_TRUE(game.running()) << game.standardError();
}

// Build mode once survived a /goto into a star system, where B cannot turn
// it off and the digits recall no bookmark.
TEST(Places, GotoAwayFromTheLandingAreaEndsBuildMode) {
  const std::string area = "4194318,4194287#490,444#-1,-1#2048,1024#64,64";
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display(), {"--goto", area});
  ASSERT_TRUE(gameWindowShown(game));
  ASSERT_TRUE(writeBookmarks(game, {"4194312,4194292"}));
  ASSERT_TRUE(game.passTitle());
  sleepSeconds(1.2);
  ASSERT_TRUE(waitForText(game, 232, 16, coords(64, 64), 10));
  ASSERT_TRUE(game.sendKey("b"));
  sleepSeconds(0.6);
  ASSERT_TRUE(game.sendKey("1")); // builds in front of the pilot instead of recalling
  sleepSeconds(0.6);
  EXPECT_TRUE(waitForText(game, 232, 16, coords(64, 64), 1)) << "build mode was not on";
  keepCapture(game, "build-mode-on-landing-area");

  ASSERT_TRUE(enterLine(game, "/goto 4194318,4194287#512,512"));
  ASSERT_TRUE(waitForText(game, 232, 16, coords(512, 512), 10));
  sleepSeconds(0.6);
  ASSERT_TRUE(game.sendKey("1"));
  EXPECT_TRUE(waitForText(game, 232, 16, coords(4194312, 4194292), 10)) << "the digit recalled nothing";
  keepCapture(game, "build-mode-off-after-goto");
  EXPECT_TRUE(game.running()) << game.standardError();
}

} // namespace
