// Telling and starting from a place: --goto on the command line of the real
// game, and the console's /where read back by another program.
#include <gtest/gtest.h>

#include <cstdio>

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

} // namespace
