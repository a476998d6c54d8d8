// The ways the game must end and keep running under a private X server: the
// close request on every screen, a window destroyed by another client, a
// display that never answers, Ctrl chords that must not end it, the signals
// that end it the way Escape does, and the place every end leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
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

namespace {

const char startPlace[] = "4194312,4194292";

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string lastPlaceOf(const GameProcess& game) { return fileText(game.workDir() + "/data/last-place"); }

// A console command typed and confirmed with real keys, and the action
// timer of T run out after it.
::testing::AssertionResult runCommand(GameProcess& game, const std::string& command) {
  if (!game.sendKey("t")) return ::testing::AssertionFailure() << "no key";
  std::string line;
  for (int i = 0; i < 50 && line != "> |"; ++i, sleepSeconds(0.1))
    line = readText(game.capture(), 224, 752, 4);
  if (line != "> |") return ::testing::AssertionFailure() << "the console reads " << line;
  if (!game.type(command) || !game.sendKey("Return")) return ::testing::AssertionFailure() << "no keys";
  sleepSeconds(0.6);
  return ::testing::AssertionSuccess();
}

// The place /where shows in the newest message, or what that line read.
std::string whereShown(GameProcess& game) {
  if (!runCommand(game, "/where")) return "no console";
  std::string line;
  for (int i = 0; i < 50 && line.rfind("Location: ", 0) != 0; ++i, sleepSeconds(0.1))
    line = readText(game.capture(), 224, 656, 60);
  return line.rfind("Location: ", 0) == 0 ? line.substr(10) : line;
}

bool sendSignal(GameProcess& game, int number) { return ::kill(game.pid(), number) == 0; }

} // namespace

// Before, every end forgot the place, and the signals ended the process at
// once. Each end leaves the place of the craft at that moment, and the next
// game started with --continue is there.
// Labels: slow
TEST(GameEnd, EveryEndLeavesThePlaceWhereContinueStarts) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  struct Row {
    const char* ending;
    const char* place;
    bool (*end)(GameProcess&, XvfbServer&);
    int status;
  } rows[] = {
      {"Escape", "4194318,4194287#512,512", [](GameProcess& g, XvfbServer&) { return g.sendKey("Escape"); }, 0},
      {"close request", "4194313,4194292", [](GameProcess& g, XvfbServer&) { return g.requestClose(); }, 0},
      {"SIGINT", "4194314,4194292", [](GameProcess& g, XvfbServer&) { return sendSignal(g, SIGINT); }, 0},
      {"SIGTERM", "4194315,4194293", [](GameProcess& g, XvfbServer&) { return sendSignal(g, SIGTERM); }, 0},
      {"SIGHUP", "4194316,4194294", [](GameProcess& g, XvfbServer&) { return sendSignal(g, SIGHUP); }, 0},
      {"killed X server", "4194317,4194295", [](GameProcess&, XvfbServer& s) { return s.signal(SIGKILL); }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ending);
    XvfbServer server;
    REQUIRE_XVFB(server);
    GameProcess game(server.display());
    ASSERT_TRUE(gameInPlay(game, 0.6));
    ASSERT_TRUE(runCommand(game, std::string("/goto ") + row.place));
    ASSERT_EQ(whereShown(game), row.place);
    ASSERT_TRUE(row.end(game, server));
    EXPECT_EQ(game.waitExit(10), row.status) << game.standardError();
    EXPECT_EQ(lastPlaceOf(game), std::string(row.place) + "\n");

    XvfbServer next;
    REQUIRE_XVFB(next);
    ASSERT_TRUE(game.startAgain(next.display(), {"--continue"}));
    ASSERT_TRUE(gameInPlay(game, 0.6));
    EXPECT_EQ(whereShown(game), row.place);
    EXPECT_EQ(game.standardError(), "");
    ASSERT_TRUE(game.sendKey("Escape"));
    EXPECT_EQ(game.waitExit(10), 0) << game.standardError();
  }
}

// nohup starts the game with SIGHUP ignored: closing the terminal must not
// end it. The ignored disposition passes through fork and exec.
TEST(GameEnd, AHangUpIgnoredAtTheStartStaysIgnored) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  GameProcess game(server.display());
  sigaction(SIGHUP, &before, nullptr);
  ASSERT_TRUE(gameInPlay(game, 0.6));
  ASSERT_TRUE(sendSignal(game, SIGHUP));
  ASSERT_TRUE(runCommand(game, "/goto 4194319,4194296"));
  EXPECT_EQ(whereShown(game), "4194319,4194296");
  EXPECT_TRUE(game.running());
  ASSERT_TRUE(game.sendKey("Escape"));
  EXPECT_EQ(game.waitExit(10), 0) << game.standardError();
}

// SIGINT while screenshots are queued: each one taken is finished, and the
// frame log holds every frame up to the end, as after Escape.
TEST(GameEnd, SigintFinishesTheQueuedScreenshotsAndTheFrameLog) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  // At 60 frames a second the log is written every 16 frames, 0.27 s: a log
  // cut by the signal misses the frames of up to that long before it.
  GameProcess game(server.display(), {"--frame-log", "frames.log", "--max-fps", "60"});
  ASSERT_TRUE(gameInPlay(game, 1.0));
  ASSERT_TRUE(pressKeyTimes(server.display(), game, "F10", 8));
  const std::string dir = game.workDir() + "/shots";
  ASSERT_TRUE(waitForAShot(game)) << game.standardError();
  const double signalled =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  ASSERT_TRUE(sendSignal(game, SIGINT));
  EXPECT_EQ(game.waitExit(10), 0) << game.standardError();

  const std::vector<std::string> names = shotFiles(game);
  EXPECT_GE(names.size(), 2u) << "no queued screenshot was finished";
  static const std::regex shotName("shot[1-9][0-9]{4}(-[0-9]+)?\\.png");
  for (const std::string& name : names) {
    EXPECT_TRUE(std::regex_match(name, shotName)) << name << " left in shots/";
    const std::string png = fileText(dir + "/" + name);
    ASSERT_GT(png.size(), 12u) << name;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << name;
  }

  std::istringstream log(fileText(game.workDir() + "/frames.log"));
  unsigned long long lines = 0, frame = 0;
  double start = 0, work = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    std::istringstream fields(line);
    ASSERT_TRUE(fields >> frame >> start >> work) << line;
    ASSERT_EQ(frame, lines + 1);
  }
  ASSERT_GT(lines, 16u);
  EXPECT_GT(start, signalled - 0.1) << "the log ends " << signalled - start << " s before the signal";
}

// kill -9 writes nothing: the place of the game before stays, whole. Killed
// just after SIGTERM, while that end may be writing, the file holds either
// place and never a part of one.
TEST(GameEnd, KillNineLeavesThePlaceOfTheGameBefore) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  const std::string before = "4194318,4194287#512,512";
  GameProcess game(server.display(), {"--goto", before});
  ASSERT_TRUE(gameInPlay(game, 0.3));
  ASSERT_TRUE(game.sendKey("Escape"));
  ASSERT_EQ(game.waitExit(10), 0) << game.standardError();

  ASSERT_TRUE(game.startAgain(server.display(), {"--continue"}));
  ASSERT_TRUE(gameInPlay(game, 0.6));
  ASSERT_TRUE(runCommand(game, "/goto 4194320,4194300"));
  ASSERT_EQ(whereShown(game), "4194320,4194300");
  game.kill();
  EXPECT_EQ(lastPlaceOf(game), before + "\n");
  ASSERT_TRUE(game.startAgain(server.display(), {"--continue"}));
  ASSERT_TRUE(gameInPlay(game, 0.6));
  EXPECT_EQ(whereShown(game), before);
  game.kill();

  std::string last = before;
  for (int delayMs : {0, 1, 2, 4, 8, 16}) {
    SCOPED_TRACE(delayMs);
    const std::string next = "4194321," + std::to_string(4194300 + delayMs);
    ASSERT_TRUE(game.startAgain(server.display(), {"--goto", next}));
    ASSERT_TRUE(gameInPlay(game, 0.2));
    ASSERT_TRUE(sendSignal(game, SIGTERM));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    game.kill();
    const std::string text = lastPlaceOf(game);
    EXPECT_TRUE(text == last + "\n" || text == next + "\n") << text;
    if (text == next + "\n") last = next;
  }
}

// With nothing to continue from, one line says why and the game starts at
// the start location, which its end then leaves behind.
TEST(GameEnd, ContinueWithoutAReadablePlaceStartsAtTheStartLocation) {
  struct Row {
    const char* content; // nullptr: no file
    const char* why;
  } rows[] = {
      {nullptr, "No such file or directory"},
      {"", "Cannot read the path \"\""},
      {"12,x\n", "Cannot read the path \"12,x\""},
      {"4194312,4194292\n4194312,4194292\n", "Cannot read the path"},
  };
  XvfbServer server;
  REQUIRE_XVFB(server);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content ? row.content : "no file");
    GameProcess game(server.display(), {"--version"}); // only for its working directory
    ASSERT_EQ(game.waitExit(10), 0);
    if (row.content) std::ofstream(game.workDir() + "/data/last-place", std::ios::binary) << row.content;
    ASSERT_TRUE(game.startAgain(server.display(), {"--continue"}));
    ASSERT_TRUE(gameInPlay(game, 0.3));
    const std::string err = game.standardError();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind(std::string("quorvane: --continue: data/last-place: ") + row.why, 0), 0u) << err;
    EXPECT_NE(err.find("; starting at the start location\n"), std::string::npos) << err;
    ASSERT_TRUE(game.sendKey("Escape"));
    EXPECT_EQ(game.waitExit(10), 0) << game.standardError();
    EXPECT_EQ(lastPlaceOf(game), std::string(startPlace) + "\n");
  }
}
