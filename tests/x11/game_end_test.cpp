// The ways the game must end and keep running under a private X server: the
// close request on every screen, a window destroyed by another client, a
// display that never answers, and Ctrl chords that must not end it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {


std::vector<std::string> bookmarkLines(const GameProcess& game) {
  std::ifstream file(game.workDir() + "/data/bookmarks.ini");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// A listening socket at a display's abstract address that takes connections
// and never sends the server's greeting.
struct SilentDisplay {
  int fd = -1;
  std::string name;
  std::atomic<bool> connected{false};
  std::thread acceptor;
  int peer = -1;

  SilentDisplay() {
    for (int n = 60000 + getpid() % 4000, tries = 0; tries < 50 && name.empty(); ++n, ++tries) {
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      std::copy(path.begin(), path.end(), address.sun_path + 1); // leading NUL: abstract
      socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(s, 4) == 0) {
        fd = s;
        name = ":" + std::to_string(n);
      } else if (s >= 0) {
        close(s);
      }
    }
    if (fd >= 0)
      acceptor = std::thread([this] {
        peer = accept(fd, nullptr, nullptr);
        connected = peer >= 0;
      });
  }
  ~SilentDisplay() {
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    if (acceptor.joinable()) acceptor.join();
    if (peer >= 0) close(peer);
    if (fd >= 0) close(fd);
  }
};

} // namespace

// Before, the close request on the title screen started the game, and with
// the help shown it only closed the help.
TEST(GameEnd, CloseRequestEndsItOnEveryScreen) {
  struct Row {
    const char* screen;
    bool (*reach)(GameProcess&);
  } rows[] = {
      {"title", [](GameProcess&) { return true; }},
      {"help", [](GameProcess& g) { return g.passTitle() && g.sendKey("F1") && (sleepSeconds(0.3), true); }},
      {"play", [](GameProcess& g) { return g.passTitle(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.screen);
    XvfbServer server;
    REQUIRE_XVFB(server);
    GameProcess game(server.display());
    ASSERT_TRUE(gameWindowShown(game));
    ASSERT_TRUE(row.reach(game));
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.requestClose());
    EXPECT_EQ(game.waitExit(1), 0) << game.standardError();
  }
}

// Before, the game ran on without a window at a good share of a core.
TEST(GameEnd, ADestroyedWindowEndsItWithStatusZeroAndItsBookmarksKept) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameWindowShown(game));
  ASSERT_TRUE(writeBookmarks(game, {"4194312,4194292"}));
  ASSERT_TRUE(game.passTitle());
  ASSERT_TRUE(game.destroyWindow());
  EXPECT_EQ(game.waitExit(1), 0) << game.standardError();
  std::vector<std::string> lines = bookmarkLines(game);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "4194312,4194292");
}

// Before, start-up waited for ever on a display that took the connection.
// Labels: slow
TEST(GameEnd, ASilentDisplayEndsStartUpWithOneLineAndStatusOne) {
  SilentDisplay silent;
  ASSERT_GE(silent.fd, 0) << "no free display address";
  GameProcess game(silent.name);
  ASSERT_TRUE(game.started()) << game.error();
  EXPECT_EQ(game.waitExit(11), 1);
  EXPECT_TRUE(silent.connected) << "the game never connected to the silent display";
  std::string err = game.standardError();
  EXPECT_NE(err.find(silent.name), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Before, the keyboard lookup turned Ctrl+3 into ESC and the game ended
// before bookmark 3 was stored.
// Labels: slow
TEST(GameEnd, CtrlDigitsStoreTheirBookmarksAndTheGameRunsOn) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameInPlay(game, 0.5)); // the action timer runs from the first frame
  for (int d = 1; d <= 9; ++d) {
    SCOPED_TRACE(d);
    ASSERT_TRUE(game.keyDown("ctrl+" + std::to_string(d)));
    // Held until stored: a busy machine may run no frame in a short press.
    auto stored = [&] {
      std::vector<std::string> lines = bookmarkLines(game);
      return lines.size() >= size_t(d) && !lines[size_t(d) - 1].empty();
    };
    for (int i = 0; i < 50 && !stored(); ++i) sleepSeconds(0.1);
    ASSERT_TRUE(game.keyUp("ctrl+" + std::to_string(d)));
    sleepSeconds(0.55); // the action timer
    ASSERT_TRUE(game.running()) << game.standardError();
  }
  std::vector<std::string> lines = bookmarkLines(game);
  ASSERT_EQ(lines.size(), 9u);
  for (int d = 1; d <= 9; ++d) EXPECT_EQ(lines[size_t(d) - 1], "4194312,4194292") << d;
}

// Before, Ctrl+H erased a character, Ctrl+[ ended the game.
// Labels: threads
TEST(GameEnd, CtrlChordsPutNothingIntoTheConsoleLine) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameInPlay(game, 0.5)); // the action timer runs from the first frame
  ASSERT_TRUE(game.keyDown("t"));
  sleepSeconds(0.1);
  ASSERT_TRUE(game.keyUp("t"));
  sleepSeconds(0.2);
  for (const char* key : {"a", "ctrl+bracketleft", "ctrl+m", "ctrl+h", "ctrl+i", "b"}) {
    ASSERT_TRUE(game.sendKey(key)) << key;
    sleepSeconds(0.1);
  }
  std::string line;
  for (int i = 0; i < 30 && line != "> ab|"; ++i, sleepSeconds(0.1))
    line = readText(game.capture(), 224, 752, 20);
  EXPECT_EQ(line, "> ab|");
  EXPECT_TRUE(game.running()) << game.standardError();
}

// Before, a write past a file-size limit (ulimit -f, LimitFSIZE) ended the
// game with SIGXFSZ and no word: the frame log and an F10 at 4 KiB.
TEST(GameEnd, AFileSizeLimitFailsTheWriteAndTheGameSaysSoAndRunsOn) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display(), {"--frame-log", "frames.log"}, 4096);
  ASSERT_TRUE(gameInPlay(game, 0.5));
  const std::string logLine = "quorvane: frame log not written: frames.log: File too large";
  for (int i = 0; i < 100 && game.standardError().find(logLine) == std::string::npos; ++i)
    sleepSeconds(0.1);
  EXPECT_NE(game.standardError().find(logLine), std::string::npos) << game.standardError();
  ASSERT_TRUE(game.sendKey("F10"));
  int shown = 0;
  for (int i = 0; i < 50 && shown == 0; ++i, sleepSeconds(0.1)) {
    const std::vector<uint32_t> pixels = game.capture();
    for (int row = 0; row < 10 && !pixels.empty(); ++row)
      shown += readText(pixels, 224, 656 + 8 * row, 70) == "Screenshot not saved: File too large";
  }
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(game.running()) << game.standardError();
  ASSERT_TRUE(game.sendKey("Escape"));
  EXPECT_EQ(game.waitExit(5), 0) << game.standardError();
}
