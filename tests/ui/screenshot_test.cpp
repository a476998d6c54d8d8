// The F10 screenshot: its name from the shared sequence, its message, and
// the background writer's files against the synchronous writer's.
// Labels: threads
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "noise/random.h"
#include "nav/world_state.h"
#include "page_text.h"
#include "shot/png.h"
#include "shot/shot_writer.h"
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

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

TEST_F(ScreenshotInDirectory, ReportsTheFileWrittenOrWhyNone) {
  std::string name = nameForSeed(5);
  reseedRandom(5);
  takeScreenshot(); // no "shots" directory yet
  finishScreenshots();
  EXPECT_EQ(messageLog.lines[1], "Screenshot not saved: No such file or directory");
  EXPECT_NE(access(name.c_str(), F_OK), 0);

  ASSERT_EQ(mkdir("shots", 0755), 0);
  reseedRandom(5);
  takeScreenshot();
  finishScreenshots();
  EXPECT_EQ(messageLog.lines[1], "Screenshot saved to " + name);
  EXPECT_EQ(access(name.c_str(), F_OK), 0);
  ASSERT_EQ(name.size(), std::string("shots/shot12345.png").size());
}

// The shared sequence repeats its numbers, and a repeated number used to
// replace the earlier picture.
TEST_F(ScreenshotInDirectory, ARepeatedNumberNeverReplacesAPicture) {
  ASSERT_EQ(mkdir("shots", 0755), 0);
  const std::string name = nameForSeed(5);
  const std::string stem = name.substr(0, name.size() - 4);
  const uint32_t colours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
  std::vector<std::string> pictures;
  for (size_t i = 0; i < 3; ++i) {
    clearPage();
    fillBox(0, 0, 1023, 767, colours[i]);
    reseedRandom(5);
    takeScreenshot();
    finishScreenshots();
    const std::string expected = i == 0 ? name : stem + "-" + std::to_string(i + 1) + ".png";
    EXPECT_EQ(messageLog.lines[1], "Screenshot saved to " + expected);
    pictures.push_back(readWhole(expected));
  }
  EXPECT_EQ(readWhole(name), pictures[0]);
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
}

std::string handedOver;
std::string sayDownloaded(const std::string& written) {
  handedOver = readWhole(written);
  return "Screenshot downloaded as " + written.substr(6);
}

// The browser hands each finished file to a download; the message is the
// hand-over's, and the file it is given is the whole picture.
TEST_F(ScreenshotInDirectory, AHandOverGetsTheFinishedFileAndSaysWhereItWent) {
  ASSERT_EQ(mkdir("shots", 0755), 0);
  const std::string name = nameForSeed(7);
  setShotHandOver(sayDownloaded);
  handedOver.clear();
  reseedRandom(7);
  takeScreenshot();
  finishScreenshots();
  setShotHandOver(nullptr);
  EXPECT_EQ(messageLog.lines[1], "Screenshot downloaded as " + name.substr(6));
  EXPECT_EQ(handedOver, readWhole(name));
  EXPECT_EQ(handedOver.compare(1, 3, "PNG"), 0);
}

// A page different for each seed: a background colour and a band of noise,
// small enough to compress quickly.
void drawNoisyPage(uint32_t seed) {
  std::vector<uint32_t>& pixels = drawingPage().pixels;
  std::fill(pixels.begin(), pixels.end(), 0xFF000000u | seed * 0x030507u);
  uint32_t state = 2463534242u ^ seed * 0x9E3779B9u;
  for (size_t i = 300 * 1024; i < 340 * 1024; ++i) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    pixels[i] = 0xFF000000u | (state >> 8);
  }
}

// Each shot is the picture of the page when F10 came, byte for byte what the
// synchronous writer makes of it, though the page is drawn over at once and
// the shots are encoded on several threads: the files are written, and so
// numbered, in the order of the shots.
TEST_F(ScreenshotInDirectory, BackgroundShotsHoldTheSynchronousWritersBytes) {
  ASSERT_EQ(mkdir("shots", 0755), 0);
  const std::string name = nameForSeed(5);
  const std::string stem = name.substr(0, name.size() - 4);
  const int shots = pendingShotLimit;
  for (int i = 0; i < shots; ++i) {
    drawNoisyPage(uint32_t(i));
    ASSERT_EQ(writePng("shots/sync" + std::to_string(i) + ".png"), 0);
  }
  for (int i = 0; i < shots; ++i) {
    drawNoisyPage(uint32_t(i));
    reseedRandom(5);
    takeScreenshot();
    drawNoisyPage(uint32_t(100 + i)); // the next frame, drawn while the shot is written
  }
  finishScreenshots();
  for (int i = 0; i < shots; ++i) {
    SCOPED_TRACE(i);
    const std::string file = i == 0 ? name : stem + "-" + std::to_string(i + 1) + ".png";
    EXPECT_EQ(messageLog.lines[size_t(shots - i)], "Screenshot saved to " + file);
    const std::string sync = readWhole("shots/sync" + std::to_string(i) + ".png");
    ASSERT_GT(sync.size(), 40000u);
    EXPECT_TRUE(readWhole(file) == sync) << file << " differs from the synchronous writer's";
  }
}

// F10 held down used to stop the frame until a shot was written. Now a shot
// beyond the eighth waiting is refused at once, with a message, and the
// eight are written whole once the disk takes them.
TEST_F(ScreenshotInDirectory, AShotBeyondTheEighthWaitingIsRefused) {
  ASSERT_EQ(mkdir("shots", 0755), 0);
  holdShotWriting(true);
  for (int i = 0; i <= pendingShotLimit; ++i) takeScreenshot();
  EXPECT_EQ(messageLog.lines[1], "Screenshot not saved: 8 screenshots are still being written");
  EXPECT_EQ(pendingShots(), pendingShotLimit);
  holdShotWriting(false);
  finishScreenshots();
  EXPECT_EQ(pendingShots(), 0);
  int saved = 0;
  for (int i = 1; i <= pendingShotLimit; ++i)
    saved += messageLog.lines[size_t(i)].rfind("Screenshot saved to shots/shot", 0) == 0;
  EXPECT_EQ(saved, pendingShotLimit);
  EXPECT_EQ(messageLog.lines[pendingShotLimit + 1], "Screenshot not saved: 8 screenshots are still being written");
  takeScreenshot(); // room again
  finishScreenshots();
  EXPECT_EQ(messageLog.lines[1].rfind("Screenshot saved to shots/shot", 0), 0u) << messageLog.lines[1];
}

// Shots that outlast the end of the game: a lost display waits for them
// two seconds and no more; Escape says so after two seconds and waits on.
// Labels: slow
TEST_F(ScreenshotInDirectory, ShotsOutlastingTheEndAreBoundedOrSaidAndFinished) {
  ASSERT_EQ(mkdir("shots", 0755), 0);
  holdShotWriting(true);
  takeScreenshot();
  takeScreenshot();
  finishScreenshotsWithinTheBound();
  EXPECT_EQ(pendingShots(), 2);

  const int savedError = dup(2);
  const int errors = open("errors.txt", O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(errors, 0);
  ASSERT_EQ(dup2(errors, 2), 2);
  std::thread ending(finishScreenshots);
  const std::string line = "quorvane: still writing 2 screenshots\n";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (readWhole("errors.txt") != line && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string said = readWhole("errors.txt");
  holdShotWriting(false);
  ending.join();
  dup2(savedError, 2);
  close(savedError);
  close(errors);
  EXPECT_EQ(said, line);
  EXPECT_EQ(pendingShots(), 0);
  EXPECT_EQ(messageLog.lines[1].rfind("Screenshot saved to shots/shot", 0), 0u) << messageLog.lines[1];
  EXPECT_EQ(messageLog.lines[2].rfind("Screenshot saved to shots/shot", 0), 0u) << messageLog.lines[2];
}

} // namespace
