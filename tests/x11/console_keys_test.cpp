// The console line under real keys: quick Backspace taps and a line longer
// than the screen is wide.
// Labels: threads
#include <gtest/gtest.h>

#include <string>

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

struct ConsoleKeys : ::testing::Test {
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loadGameFont(error)) << error;
    REQUIRE_XVFB(server);
  }
  XvfbServer server;
};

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
