// The whole game on the headless platform: start-up, a few hundred frames,
// the exit keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/game.h"
#include "platform/platform.h"
#include "nav/world_state.h"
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

// A close request behind a full key buffer is not lost.
TEST_F(HeadlessGame, CloseRequestOutlivesAFullKeyBuffer) {
  ASSERT_EQ(start(), -1);
  postKey(extendedKey(KeyWindowClose));
  for (int i = 0; i < 300; ++i) postKey("a");
  EXPECT_FALSE(runFrame());
}
