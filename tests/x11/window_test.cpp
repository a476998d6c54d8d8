// The game's window under a private X server: its title and size, the ways
// out (Escape, the close button), no display at all, and drawing without the
// shared-memory extension.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "x11/xvfb.h"

// Runs the real game as a child process and checks what a user or a shell would see: the window's
// title and size, the pixels shown, the exit status and standard error. Where a test has a server,
// it is declared before the game, so the game is destroyed first. gameWindowShown has to succeed
// before any call that acts on the window, since it records the window those calls use.
TEST(GameWindow, HasItsTitleAndAFixedSize) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameWindowShown(game));
  int w = 0, h = 0;
  ASSERT_TRUE(game.windowSize(w, h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(game.windowProperty("_NET_WM_NAME"), "Quorvane Client");
  std::vector<uint32_t> pixels = game.capture(&w, &h);
  EXPECT_EQ(pixels.size(), 1024u * 768u);
}

TEST(GameWindow, EndsWithStatusZero) {
  struct Row {
    const char* name;
    bool (*end)(GameProcess&);
  } rows[] = {
      {"Escape key", [](GameProcess& g) { return g.sendKey("Escape"); }},
      {"close request", [](GameProcess& g) { return g.requestClose(); }},
  };
  // Each row ends its process, so it gets a new server and game.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    XvfbServer server;
    REQUIRE_XVFB(server);
    GameProcess game(server.display());
    ASSERT_TRUE(gameWindowShown(game));
    ASSERT_TRUE(game.passTitle());
    // Without this check, a game that quit with status 0 on the title key could pass the
    // close-request row untested.
    ASSERT_TRUE(game.running()) << "the title screen's key ended the game";
    ASSERT_TRUE(row.end(game));
    EXPECT_EQ(game.waitExit(10), 0) << game.standardError();
  }
}

TEST(GameWindow, WithoutADisplayNamesItAndExitsWithOne) {
  const std::string dead = ":65000"; // Xvfb numbers its displays from 0 up
  for (const std::string& display : {std::string(), dead}) {
    SCOPED_TRACE(display.empty() ? "(unset)" : display);
    GameProcess game(display);
    ASSERT_TRUE(game.started()) << game.error();
    EXPECT_EQ(game.waitExit(10), 1);
    std::string err = game.standardError();
    EXPECT_NE(err.find(display.empty() ? "(unset)" : dead), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(GameWindow, RunsWithoutSharedMemory) {
  XvfbServer server({"-extension", "MIT-SHM"});
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameWindowShown(game));
  ASSERT_TRUE(game.passTitle());
  // The game view arrives through plain image requests: its panels' frames
  // and the start view's stars are on the window.
  int lit = 0;
  // lit restarts at zero on each try, so counts from separate frames never add up to 500.
  for (int attempt = 0; attempt < 50 && lit < 500; ++attempt) {
    usleep(100 * 1000);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = game.capture(&width, &height);
    // A failed capture leaves width at 0, so this stops the test before the empty vector is
    // indexed.
    ASSERT_EQ(width, 1024);
    lit = 0;
    for (int y = 48; y < 640 && y < height; ++y)
      for (int x = 216; x < 816; ++x) lit += (pixels[size_t(y) * width + x] & 0xFFFFFF) != 0;
  }
  EXPECT_GE(lit, 500) << "the view frame and its stars were not shown";
  ASSERT_TRUE(game.sendKey("Escape"));
  EXPECT_EQ(game.waitExit(10), 0) << game.standardError();
}

TEST(GameWindow, LosingTheDisplayEndsWithOneLineAndStatusOne) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameWindowShown(game));
  // stop() returns once the server is reaped, so the ten seconds below are all the game's.
  server.stop();
  EXPECT_EQ(game.waitExit(10), 1);
  std::string err = game.standardError();
  EXPECT_NE(err.find("lost the connection to the X display"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}
