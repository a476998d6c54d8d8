// The X server going away under the real game in the middle of play: the
// game ends on its own with one line on standard error and a non-zero
// status, not by a signal and not by hanging.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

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

// Labels: slow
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

// The lost display ended the process at once, and the screenshots still
// being written were lost. Now those taken are finished first.
TEST(ServerLoss, PendingScreenshotsAreFinishedFirst) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameInPlay(game, 1.0));
  const int shots = 4; // within the two seconds allowed even on one encoding thread
  ASSERT_TRUE(pressKeyTimes(server.display(), game, "F10", shots));
  // The first file takes longer to encode than the frames take to read all
  // four keys, so the rest are pending when the server goes.
  const std::string dir = game.workDir() + "/shots";
  static const std::regex shotName("shot[1-9][0-9]{4}(-[0-9]+)?\\.png");
  ASSERT_TRUE(waitForAShot(game)) << game.standardError();
  ASSERT_TRUE(server.signal(SIGKILL));
  EXPECT_EQ(game.waitExit(10), 1) << game.standardError();
  const std::vector<std::string> names = shotFiles(game);
  EXPECT_EQ(names.size(), size_t(shots));
  for (const std::string& name : names) {
    EXPECT_TRUE(std::regex_match(name, shotName)) << name << " left in shots/";
    const std::string png = readFile(dir + "/" + name);
    ASSERT_GT(png.size(), 12u) << name;
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << name;
  }
  EXPECT_EQ(game.standardError(), "quorvane: lost the connection to the X display\n");
}
