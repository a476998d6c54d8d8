// The X server going away under the real game in the middle of play: the
// game ends on its own with one line on standard error and a non-zero
// status, not by a signal and not by hanging.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "x11/xvfb.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The CLIPBOARD text as another program reads it.
std::string clipboardText(const std::string& display, const std::string& scratch) {
  std::string file = scratch + "/clipboard.txt";
  runWithDisplay(display,
                 {"sh", "-c", "xclip -o -selection clipboard -t STRING > '" + file + "'"}, 5000);
  return readFile(file);
}

void flyNorth(GameProcess& game, const std::string&) {
  ASSERT_TRUE(game.keyDown("w")); // still held when the server goes
  sleepSeconds(0.3);
}

// The console's Ctrl+C leaves a serving thread with a connection of its own,
// which the game must not wait for once the server is gone.
void offerTheConsoleLine(GameProcess& game, const std::string& display) {
  // Held for a while: the console opens on T held in some frame, which a
  // quick press on a busy machine can fall between.
  ASSERT_TRUE(game.keyDown("t"));
  sleepSeconds(0.1);
  ASSERT_TRUE(game.keyUp("t"));
  sleepSeconds(0.2);
  for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(game.sendKey(key));
  ASSERT_TRUE(game.keyDown("ctrl"));
  ASSERT_TRUE(game.keyDown("c"));
  sleepSeconds(0.2);
  ASSERT_TRUE(game.keyUp("c"));
  ASSERT_TRUE(game.keyUp("ctrl"));
  sleepSeconds(0.6); // the shortcut's pause
  ASSERT_EQ(clipboardText(display, game.workDir()), "abc");
}

} // namespace

TEST(ServerLoss, EndsTheGameWithOneLineAndAFailureStatus) {
  struct Row {
    const char* name;
    void (*play)(GameProcess&, const std::string&);
    int signal;
  } rows[] = {
      {"in flight with W held, server killed", flyNorth, SIGKILL},
      {"console line offered on CLIPBOARD, server terminated", offerTheConsoleLine, SIGTERM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    XvfbServer server;
    REQUIRE_XVFB(server);
    GameProcess game(server.display());
    ASSERT_TRUE(gameInPlay(game, 1.2)); // past the first second and the action timer
    row.play(game, server.display());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game.running()) << game.standardError();

    ASSERT_TRUE(server.signal(row.signal));
    int status = game.waitExit(5);
    std::string err = game.standardError();
    EXPECT_NE(status, -1) << "still running 5 s after the server went";
    EXPECT_NE(status, 0);
    EXPECT_LT(status, 128) << "ended by signal " << status - 128;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_GT(err.size(), 10u) << err;
  }
}
