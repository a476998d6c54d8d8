// The F10 screenshot: its name from the shared sequence and its message.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "noise/random.h"
#include "nav/world_state.h"
#include "page_text.h"
#include "ui/messages.h"
#include "ui/screens.h"
#include "ui/screenshot.h"

namespace {

// F10 on the inter-stellar help page: the ninth draw after the nebula reseed.
TEST(Screenshot, NameAfterTheInterstellarHelpIsAlwaysTheSame) {
  openHeadlessWindow();
  reseedRandom(4.0);
  for (int i = 0; i < 8; ++i) uniformRandom();
  int n = int(std::floor(uniformRandom() * 90000)) + 10000;
  const std::string expected = "shots/shot" + std::to_string(n) + ".png";

  for (double seed : {3.0, 900.0}) {
    reseedRandom(seed);
    clearPage();
    drawHelpScreen(Interstellar);
    EXPECT_EQ(nextScreenshotName(), expected);
  }
}

class ScreenshotInDirectory : public ::testing::Test {
 protected:
  std::string dir, home;

  void SetUp() override {
    openHeadlessWindow();
    resetMessageLog();
    char pattern[] = "/tmp/quorvane-shot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    char* cwd = getcwd(nullptr, 0);
    home = cwd;
    free(cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }

  void TearDown() override {
    if (chdir(home.c_str()) != 0) ADD_FAILURE() << "cannot return to " << home;
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  static std::string nameForSeed(double seed) {
    reseedRandom(seed);
    return nextScreenshotName();
  }
};

TEST_F(ScreenshotInDirectory, ReportsTheNameOnlyWhenTheFileWasWritten) {
  std::string name = nameForSeed(5);
  reseedRandom(5);
  takeScreenshot(); // no "shots" directory yet
  EXPECT_EQ(messageLog.lines[1], "");
  EXPECT_NE(access(name.c_str(), F_OK), 0);

  ASSERT_EQ(mkdir("shots", 0755), 0);
  reseedRandom(5);
  takeScreenshot();
  EXPECT_EQ(messageLog.lines[1], "Screenshot saved to " + name);
  EXPECT_EQ(access(name.c_str(), F_OK), 0);
  ASSERT_EQ(name.size(), std::string("shots/shot12345.png").size());
}

} // namespace
