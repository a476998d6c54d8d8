// The console line under real keys: the clipboard shortcuts against a slow
// owner with the frames timed, quick Backspace taps and a line longer than
// the screen is wide.
// Labels: threads
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "x11/hostile_owner.h"
#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {

std::string consoleOf(GameProcess& game) { return readText(game.capture(), 224, 752, 100); }

// The console line once it reads `want`, or what it read last.
std::string awaitConsole(GameProcess& game, const std::string& want, double seconds = 5) {
  std::string line;
  for (int i = 0; i < seconds * 10 && line != want; ++i, sleepSeconds(0.1)) line = consoleOf(game);
  return line;
}

::testing::AssertionResult consoleOpened(GameProcess& game) {
  if (!gameInPlay(game, 0.5)) return ::testing::AssertionFailure() << "not in play";
  if (!game.keyDown("t")) return ::testing::AssertionFailure() << "no key";
  sleepSeconds(0.1);
  if (!game.keyUp("t")) return ::testing::AssertionFailure() << "no key";
  std::string line = awaitConsole(game, "> |");
  if (line != "> |") return ::testing::AssertionFailure() << "console reads " << line;
  return ::testing::AssertionSuccess();
}

// Start times of the frames in a --frame-log file.
std::vector<double> frameStarts(const std::string& path) {
  std::vector<double> starts;
  std::ifstream log(path);
  unsigned long long frame = 0;
  double start = 0, work = 0;
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    if (fields >> frame >> start >> work) starts.push_back(start);
  }
  return starts;
}

struct ConsoleKeys : ::testing::Test {
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loadGameFont(error)) << error;
    REQUIRE_XVFB(server);
  }
  XvfbServer server;
};

// Before, Ctrl+V and Ctrl+C stopped the frames for half a second, and a
// paste from a slow owner for as long as it took. Keys typed while the paste
// is awaited follow the pasted text.
TEST_F(ConsoleKeys, NoFrameWaitsForAShortcutOrASlowOwner) {
  setenv("DISPLAY", server.display().c_str(), 1);
  GameProcess game(server.display(), {"--frame-log", "frames.log"});
  ASSERT_TRUE(consoleOpened(game));
  ASSERT_TRUE(game.type("ab"));
  ASSERT_EQ(awaitConsole(game, "> ab|"), "> ab|");
  ASSERT_TRUE(game.hold({"ctrl", "c"}, 100)); // the game owns CLIPBOARD
  sleepSeconds(0.7);
  ASSERT_TRUE(game.hold({"ctrl", "v"}, 100)); // and pastes its own offer
  ASSERT_EQ(awaitConsole(game, "> abab|"), "> abab|");
  sleepSeconds(0.7);
  HostileOwner owner;
  ASSERT_TRUE(startHostileOwner(owner, HostileMode::Slow, "XY"));
  ASSERT_TRUE(game.hold({"ctrl", "v"}, 100));
  ASSERT_TRUE(game.type("cd"));
  sleepSeconds(0.3);
  EXPECT_EQ(consoleOf(game), "> abab|") << "the typed keys came before the paste";
  EXPECT_EQ(awaitConsole(game, "> ababXYcd|"), "> ababXYcd|");
  EXPECT_GE(owner.requestsSeen, 1);
  ASSERT_TRUE(game.sendKey("Escape"));
  EXPECT_EQ(game.waitExit(5), 0) << game.standardError();
  stopHostileOwner(owner);
  unsetenv("DISPLAY");

  const std::vector<double> starts = frameStarts(game.workDir() + "/frames.log");
  ASSERT_GT(starts.size(), 100u);
  double longest = 0;
  for (size_t i = 1; i < starts.size(); ++i) longest = std::max(longest, starts[i] - starts[i - 1]);
  std::printf("%zu frames over %.2f s, longest gap %.1f ms\n", starts.size(),
              starts.back() - starts.front(), longest * 1000);
  // A shortcut's pause was 500 ms, the slow owner's 2 s: the margin is for
  // a loaded machine.
  EXPECT_LT(longest, 0.2);
}

// Before, the repeat delay also held back fresh presses: three taps 100 ms
// apart erased one character.
TEST_F(ConsoleKeys, ThreeQuickBackspaceTapsEraseThreeCharacters) {
  GameProcess game(server.display());
  ASSERT_TRUE(consoleOpened(game));
  ASSERT_TRUE(game.type("abcdef"));
  ASSERT_EQ(awaitConsole(game, "> abcdef|"), "> abcdef|");
  for (int tap = 0; tap < 3; ++tap) {
    ASSERT_TRUE(game.hold({"BackSpace"}, 30));
    sleepSeconds(0.07);
  }
  EXPECT_EQ(awaitConsole(game, "> abc|", 2), "> abc|");
  sleepSeconds(0.6); // nothing erased later by a repeat
  EXPECT_EQ(consoleOf(game), "> abc|");
}

// Before, the line ran off the right edge, its end and the cursor unseen.
TEST_F(ConsoleKeys, ALineOfTwoHundredCharactersShowsItsEndAndTheCursor) {
  GameProcess game(server.display());
  ASSERT_TRUE(consoleOpened(game));
  std::string typed;
  for (int i = 0; i < 200; ++i) typed += char('a' + i % 26);
  ASSERT_TRUE(game.type(typed, 8));
  const std::string shown = "> \x11" + typed.substr(104) + "|";
  EXPECT_EQ(awaitConsole(game, shown, 10), shown);
}

} // namespace
