// The whole game on the headless platform: start-up, a few hundred frames,
// the exit keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/headless/headless.h"
#include "platform/timers.h"
#include "platform/platform.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "ui/console.h"
#include "ui/messages.h"

namespace {

namespace fs = std::filesystem;

// Each test plays in a fresh directory with its own data/ and shots/.
class HeadlessGame : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("quorvane-smoke-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "shots");
    std::ofstream(dir_ / "data" / "server.ini") << "localhost\n11000\n";
    fs::current_path(dir_);
    usePlatform(headlessBackend());
    out_ = std::tmpfile();
    err_ = std::tmpfile();
  }
  void TearDown() override {
    endGame();
    std::fclose(out_);
    std::fclose(err_);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  int start() {
    postKey(" "); // passes the title screen
    return startGame({"quorvane"}, out_, err_);
  }
  static std::string text(FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    return s;
  }

  fs::path old_, dir_;
  FILE* out_ = nullptr;
  FILE* err_ = nullptr;
};

} // namespace

TEST_F(HeadlessGame, StartsAtTheStartLocationAndPrintsTheBanner) {
  ASSERT_EQ(start(), -1) << text(err_);
  EXPECT_EQ(worldState.level, Interstellar);
  EXPECT_EQ(gameLoop.craft.x, 4194312);
  EXPECT_EQ(gameLoop.craft.y, 4194292);
  std::string out = text(out_);
  EXPECT_EQ(out.substr(0, out.find('\n')), "Quorvane Drifter Solo Release 0.4.6");
  EXPECT_NE(out.find("Logging disabled (no log file specified)\n"), std::string::npos);
}

// T opens the console with its own typed "t", which must not land in the
// line; the key typed after it does.
// Labels: threads
TEST_F(HeadlessGame, TOpensTheConsoleWithoutTypingItsT) {
  ASSERT_EQ(start(), -1);
  ASSERT_TRUE(runFrame()); // starts the action timer
  advanceHeadlessClock(1.0);
  setKeyHeld(KeyT, true);
  postKey("t");
  ASSERT_TRUE(runFrame());
  setKeyHeld(KeyT, false);
  EXPECT_TRUE(console.open);
  EXPECT_EQ(console.line, "");
  postKey("x");
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(console.line, "x");
}

TEST_F(HeadlessGame, FramesRunUntilEscape) {
  ASSERT_EQ(start(), -1);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(runFrame()) << "frame " << i;
  // The view frame and its panels are drawn every game frame.
  bool anyNonBlack = false;
  for (uint32_t p : drawingPage().pixels) anyNonBlack |= p != 0xFF000000u;
  EXPECT_TRUE(anyNonBlack);
  postKey("\x1b");
  EXPECT_FALSE(runFrame());
}

TEST_F(HeadlessGame, EscapeWithHelpShownOnlyClosesHelp) {
  ASSERT_EQ(start(), -1);
  postKey(extendedKey(KeyF1));
  ASSERT_TRUE(runFrame());
  EXPECT_TRUE(gameLoop.helpShown);
  postKey("\x1b");
  EXPECT_TRUE(runFrame());
  EXPECT_FALSE(gameLoop.helpShown);
  postKey(extendedKey(KeyWindowClose));
  EXPECT_FALSE(runFrame());
}

// Before, the help screen took the close request for its own key and only
// closed itself, and the title screen took it for the key that starts.
TEST_F(HeadlessGame, CloseRequestEndsTheGameFromHelpAndTitle) {
  ASSERT_EQ(start(), -1);
  postKey(extendedKey(KeyF1));
  ASSERT_TRUE(runFrame());
  ASSERT_TRUE(gameLoop.helpShown);
  postKey(extendedKey(KeyWindowClose));
  EXPECT_FALSE(runFrame());

  usePlatform(headlessBackend());
  postKey(extendedKey(KeyWindowClose));
  EXPECT_EQ(startGame({"quorvane"}, out_, err_), 0);
  EXPECT_FALSE(platform.open);
}

TEST_F(HeadlessGame, FrameCapSpreadsFramesOverTheSecond) {
  struct Row {
    std::vector<std::string> args;
    bool displayPaced;
    int low, high; // frames in one second of the clock
  } rows[] = {
      {{"quorvane"}, false, 399, 401}, // the work and the 2 ms sleep
      {{"quorvane", "--max-fps", "60"}, false, 59, 61},
      {{"quorvane", "--max-fps", "7"}, false, 6, 8},
      {{"quorvane"}, true, 1000, 1000}, // the work alone: the loop's cap
      {{"quorvane", "--max-fps", "60"}, true, 59, 61},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back() + (row.displayPaced ? ", paced by the display" : ""));
    gameLoop.displayPaced = row.displayPaced;
    usePlatform(headlessBackend());
    postKey(" ");
    ASSERT_EQ(startGame(row.args, out_, err_), -1);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(runFrame());
    const double start = programClock();
    int frames = 0;
    while (programClock() - start < 1.0 && frames < 1000) {
      advanceHeadlessClock(0.0005); // the frame's work
      ASSERT_TRUE(runFrame());
      ++frames;
    }
    EXPECT_GE(frames, row.low);
    EXPECT_LE(frames, row.high);
    endGame();
  }
  gameLoop.displayPaced = false;
}

// A close request behind a full key buffer is not lost.
TEST_F(HeadlessGame, CloseRequestOutlivesAFullKeyBuffer) {
  ASSERT_EQ(start(), -1);
  postKey(extendedKey(KeyWindowClose));
  for (int i = 0; i < 300; ++i) postKey("a");
  EXPECT_FALSE(runFrame());
}

// Motion once followed the last second's average frame time, so a single
// stall made the craft jump for a whole second after it.
TEST_F(HeadlessGame, CraftMovesByElapsedTimeWithAStallCountedAsATenth) {
  ASSERT_EQ(start(), -1);
  Ship& craft = gameLoop.craft;
  for (int i = 0; i < 80; ++i) { // past the first second, whose dt is 0
    advanceHeadlessClock(i < 70 ? 0.014 : 0.002);
    ASSERT_TRUE(runFrame());
  }
  const double speed = 20;
  navigation.thrustersOnline = true; // coasting: no key held keeps the speed
  craft.speed = speed;
  const double x0 = craft.x, y0 = craft.y, t0 = programClock();
  for (int i = 0; i < 600; ++i) {
    // 4 ms frames: 2 ms here and the loop's own 2 ms sleep; one of 1 s.
    advanceHeadlessClock(i == 250 ? 0.998 : 0.002);
    ASSERT_TRUE(runFrame());
    ASSERT_EQ(worldState.level, Interstellar);
  }
  const double counted = programClock() - t0 - 1.0 + maxFrameSeconds;
  const double moved = std::hypot(craft.x - x0, craft.y - y0);
  EXPECT_NEAR(moved, speed * counted, speed * 0.004);
}

TEST_F(HeadlessGame, FrameLogHasALineForEveryFrameFlushedInBatches) {
  postKey(" ");
  ASSERT_EQ(startGame({"quorvane", "--frame-log", "frames.log"}, out_, err_), -1) << text(err_);
  setHeadlessClock(500.0);
  auto lines = [] {
    std::ifstream in("frames.log");
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  };
  for (int i = 0; i < 20; ++i) {
    advanceHeadlessClock(0.014); // with the loop's 2 ms sleep, frames 16 ms apart
    ASSERT_TRUE(runFrame());
  }
  EXPECT_EQ(lines().size(), 16u) << "a batch of 16 is on disk while the game runs";
  postKey("\x1b");
  EXPECT_FALSE(runFrame());
  endGame();
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 21u) << "the rest is flushed at exit";
  // The headless clock stands still during the work; the sleep is not work.
  EXPECT_EQ(all[0], "1 500.014000 0.000");
  EXPECT_EQ(all[1], "2 500.030000 0.000");
  EXPECT_EQ(all[20], "21 500.320000 0.000");
}

TEST_F(HeadlessGame, FrameLogThatCannotBeOpenedIsReportedAndThePlayGoesOn) {
  postKey(" ");
  ASSERT_EQ(startGame({"quorvane", "--frame-log", "no/such/dir/frames.log"}, out_, err_), -1);
  EXPECT_EQ(text(err_),
            "quorvane: frame log not written: no/such/dir/frames.log: No such file or directory\n");
  EXPECT_TRUE(runFrame());
}

// A FIFO as the log hung the game before its window opened, and a device
// took the lines; neither is opened now, and the game plays without a log.
TEST_F(HeadlessGame, FrameLogIsARegularFileOrNone) {
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(mkfifo("read-fifo", 0600), 0);
  const int reader = open("read-fifo", O_RDONLY | O_NONBLOCK); // a FIFO that would take lines
  ASSERT_GE(reader, 0);
  fs::create_directory("directory");
  for (const char* path : {"fifo", "read-fifo", "/dev/full", "/dev/null", "directory"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(ftruncate(fileno(err_), 0), 0);
    std::rewind(err_);
    postKey(" ");
    ASSERT_EQ(startGame({"quorvane", "--frame-log", path}, out_, err_), -1);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(runFrame());
    endGame();
    EXPECT_EQ(text(err_), "quorvane: frame log not written: " + std::string(path) + ": Not a regular file\n");
  }
  char byte;
  EXPECT_LE(read(reader, &byte, 1), 0) << "a line reached the FIFO";
  close(reader);
  EXPECT_TRUE(fs::is_fifo("fifo"));
}

// A full disk under the log lost every line without a word. Now the first
// failed write says so once and the game goes on.
TEST_F(HeadlessGame, FrameLogOnAFullDiskSaysSoOnce) {
  postKey(" ");
  ASSERT_EQ(startGame({"quorvane", "--frame-log", "frames.log"}, out_, err_), -1) << text(err_);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = old;
  full.rlim_cur = 100; // the first batch of 16 lines does not fit; the line on err_ does
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  bool running = true;
  for (int i = 0; i < 100 && running; ++i) running = runFrame();
  endGame();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(running);
  EXPECT_EQ(text(err_), "quorvane: frame log not written: frames.log: File too large\n");
}
