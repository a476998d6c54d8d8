// The real game's window at the size a screen asks for: the default scale on
// a large screen, --scale, fullscreen by F11 and Alt+Enter, a forced resize;
// and F10 writing the same 1024 x 768 picture in every mode.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {

::testing::AssertionResult playing(GameProcess& game) {
  if (::testing::AssertionResult shown = gameWindowShown(game); !shown) return shown;
  if (!game.passTitle()) return ::testing::AssertionFailure() << "no key reached it";
  sleepSeconds(1.0); // the craft stands at the start location, the view at rest
  return ::testing::AssertionSuccess();
}

// The view area of a capture of any size, the picture's pixel (x, y) read at
// left + x * scale, top + y * scale.
std::vector<uint32_t> viewOf(const std::vector<uint32_t>& pixels, int width, int left, int top,
                             int scale) {
  std::vector<uint32_t> view;
  for (int y = viewTop; y < viewBottom; ++y)
    for (int x = viewLeft; x < viewRight; ++x)
      view.push_back(pixels[size_t(top + y * scale) * size_t(width) + size_t(left + x * scale)]);
  return view;
}

// Pixels of a width x height capture not equal to the top-left one of
// their scale x scale block.
size_t brokenBlocks(const std::vector<uint32_t>& pixels, int width, int height, int scale) {
  size_t broken = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      broken += pixels[size_t(y) * width + x] !=
                pixels[size_t(y - y % scale) * width + size_t(x - x % scale)];
  return broken;
}

// F10, then the view area of the PNG it writes; empty when none came.
std::vector<uint32_t> screenshotView(GameProcess& game, int& width, int& height) {
  const std::vector<uint32_t> pixels = screenshotPixels(game, width, height);
  return pixels.empty() ? pixels : viewOf(pixels, width, 0, 0, 1);
}

} // namespace

// Labels: slow
TEST(Display, DefaultScaleFitsTheScreenWithEachPixelABlock) {
  struct Row {
    const char* screen;
    std::vector<std::string> args;
    int scale;
  } rows[] = {
      {"3840x2160x24", {}, 2},
      {"3840x2160x24", {"--scale", "1"}, 1},
      {"1280x1024x24", {}, 1},
  };
  std::vector<uint32_t> firstShot;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.screen) + (row.args.empty() ? "" : " --scale 1"));
    XvfbServer server({}, row.screen);
    REQUIRE_XVFB(server);
    GameProcess game(server.display(), row.args);
    ASSERT_TRUE(playing(game));
    int w = 0, h = 0;
    std::vector<uint32_t> shown = game.capture(&w, &h);
    ASSERT_EQ(w, 1024 * row.scale);
    ASSERT_EQ(h, 768 * row.scale);
    EXPECT_EQ(brokenBlocks(shown, w, h, row.scale), 0u);

    int pw = 0, ph = 0;
    std::vector<uint32_t> shot = screenshotView(game, pw, ph);
    ASSERT_FALSE(shot.empty()) << "no screenshot: " << game.standardError();
    EXPECT_EQ(pw, 1024);
    EXPECT_EQ(ph, 768);
    EXPECT_TRUE(shot == viewOf(shown, w, 0, 0, row.scale)) << "the file is not what was shown";
    if (firstShot.empty()) firstShot = shot;
    EXPECT_TRUE(shot == firstShot) << "the picture differs from the one at the first scale";
  }
}

// Labels: slow
TEST(Display, FullscreenKeysToggleTheScreenSizeAndBack) {
  for (const char* key : {"F11", "alt+Return"}) {
    SCOPED_TRACE(key);
    XvfbServer server({}, "1600x1200x24");
    REQUIRE_XVFB(server);
    GameProcess game(server.display(), {"--whole-pixels"});
    ASSERT_TRUE(playing(game));
    int w = 0, h = 0;
    std::vector<uint32_t> windowed = game.capture(&w, &h);
    ASSERT_EQ(w, 1024);

    ASSERT_TRUE(game.sendKey(key));
    ASSERT_TRUE(waitForSize(game, 1600, 1200));
    sleepSeconds(0.3);
    std::vector<uint32_t> full = game.capture(&w, &h);
    ASSERT_EQ(full.size(), 1600u * 1200u);
    EXPECT_TRUE(viewOf(full, 1600, 288, 216, 1) == viewOf(windowed, 1024, 0, 0, 1))
        << "the picture is not 1 : 1 in the middle";
    EXPECT_EQ(full[0], 0u);
    EXPECT_EQ(full[1200u * 1600u - 1], 0u);
    int pw = 0, ph = 0;
    EXPECT_TRUE(screenshotView(game, pw, ph) == viewOf(windowed, 1024, 0, 0, 1));

    ASSERT_TRUE(game.sendKey(key));
    EXPECT_TRUE(waitForSize(game, 1024, 768));
    EXPECT_TRUE(game.running()) << "the key reached the game";
  }
}

TEST(Display, StartsInFullscreenAndKeepsThePictureCentredWhenResized) {
  XvfbServer server({}, "1600x1200x24");
  REQUIRE_XVFB(server);
  GameProcess game(server.display(), {"--fullscreen", "--whole-pixels"});
  ASSERT_TRUE(playing(game));
  ASSERT_TRUE(waitForSize(game, 1600, 1200));
  int w = 0, h = 0;
  std::vector<uint32_t> full = game.capture(&w, &h);
  std::vector<uint32_t> view = viewOf(full, 1600, 288, 216, 1);

  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  XResizeWindow(d, game.window(), 1251, 901);
  XSync(d, False);
  XCloseDisplay(d);
  ASSERT_TRUE(waitForSize(game, 1251, 901));
  std::vector<uint32_t> odd;
  for (int i = 0; i < 40; ++i, sleepSeconds(0.05)) {
    odd = game.capture(&w, &h);
    if (odd.size() == 1251u * 901u && viewOf(odd, 1251, 113, 66, 1) == view) break;
  }
  ASSERT_EQ(odd.size(), 1251u * 901u);
  EXPECT_TRUE(viewOf(odd, 1251, 113, 66, 1) == view) << "not centred";
  EXPECT_EQ(odd[0], 0u) << "the margin is black";
}
