// The real game's picture on the screens players have: a screen or work
// area smaller than the page (the picture shrunk, every row on screen),
// fullscreen filling a wide screen, 16-bit servers, and --scale cut to the
// work area. Each capture is checked against the page the game saved with
// F10, resampled the same way.
// Labels: slow
#include <gtest/gtest.h>
#include <stdlib.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/scaling.h"
#include "platform/shrink.h"
#include "x11/peer_programs.h"
#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {

::testing::AssertionResult playing(GameProcess& game) {
  if (::testing::AssertionResult shown = gameWindowShown(game); !shown) return shown;
  if (!game.passTitle()) return ::testing::AssertionFailure() << "no key reached it";
  sleepSeconds(1.0); // the craft stands at the start location, the view at rest
  return ::testing::AssertionSuccess();
}

// F10, then the whole page of the PNG it writes as 0xRRGGBB; empty when none came.
std::vector<uint32_t> screenshotPage(GameProcess& game) {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels = screenshotPixels(game, width, height);
  return width == 1024 ? pixels : std::vector<uint32_t>();
}

// A channel of `bits` bits as a capture reads it back: the top bits kept,
// spread again over 0..255.
uint32_t toBits(uint32_t rgb, const int bits[3]) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t channel = rgb >> (16 - 8 * c) & 0xFF, max = (1u << bits[c]) - 1;
    out |= (channel >> (8 - bits[c])) * 255 / max << (16 - 8 * c);
  }
  return out;
}
constexpr int allBits[3] = {8, 8, 8}, bits565[3] = {5, 6, 5};

// Compares the view area of a capture with the page resampled to the
// layout: every picture pixel whose page pixels all lie in the view area
// (the panels around it keep changing). `compared` says how many.
size_t wrongInView(const std::vector<uint32_t>& capture, int captureWidth, const PictureLayout& layout,
                   const std::vector<uint32_t>& page, const int bits[3], size_t& compared) {
  ShrinkPlan plan;
  compared = 0;
  if (!planResample(plan, layout.width, layout.height)) return 1;
  std::vector<uint32_t> picture(size_t(layout.width) * layout.height);
  int first = 0, last = 0;
  resampleRows(plan, page.data(), 0, 767, picture.data(), first, last);
  size_t wrong = 0;
  for (int y = 0; y < layout.height; ++y) {
    const ShrinkSpan& down = plan.down[size_t(y)];
    if (down.first < viewTop || down.first + down.count > viewBottom) continue;
    for (int x = 0; x < layout.width; ++x) {
      const ShrinkSpan& across = plan.across[size_t(x)];
      if (across.first < viewLeft || across.first + across.count > viewRight) continue;
      const uint32_t want = toBits(picture[size_t(y) * layout.width + x] & 0xFFFFFF, bits);
      wrong += capture[size_t(layout.y + y) * captureWidth + size_t(layout.x + x)] != want;
      ++compared;
    }
  }
  return wrong;
}

// The capture is the page of an F10 taken beside it, resampled to `layout`.
void expectShowsPage(GameProcess& game, const PictureLayout& layout, const int bits[3] = allBits) {
  int w = 0, h = 0;
  std::vector<uint32_t> shown;
  std::vector<uint32_t> page = screenshotPage(game);
  ASSERT_EQ(page.size(), 1024u * 768u) << "no screenshot: " << game.standardError();
  size_t wrong = 0, compared = 0;
  for (int attempt = 0; attempt < 20; ++attempt, sleepSeconds(0.1)) {
    shown = game.capture(&w, &h);
    ASSERT_GE(w, layout.x + layout.width);
    ASSERT_GE(h, layout.y + layout.height);
    if ((wrong = wrongInView(shown, w, layout, page, bits, compared)) == 0) break;
  }
  EXPECT_EQ(wrong, 0u) << "of " << compared;
  EXPECT_GT(compared, size_t(layout.width) * layout.height / 3);
}

// The window's place on the root, its frame included when a manager adds one.
struct Placed {
  int x = 0, y = 0, width = 0, height = 0;
};
Placed framedPlace(const std::string& display, unsigned long window) {
  Placed place;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return place;
  XWindowAttributes a;
  Window child;
  if (XGetWindowAttributes(d, window, &a) &&
      XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &place.x, &place.y, &child)) {
    place.width = a.width, place.height = a.height;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && items == 4) {
      auto* e = reinterpret_cast<unsigned long*>(data);
      place.x -= int(e[0]), place.y -= int(e[2]);
      place.width += int(e[0] + e[1]), place.height += int(e[2] + e[3]);
    }
    if (data) XFree(data);
  }
  XCloseDisplay(d);
  return place;
}

// A panel along the bottom of the screen, as a desktop's: a dock window
// whose strut the window manager takes off the work area. Lives as long as
// its connection.
struct Panel {
  Display* d = nullptr;
  explicit Panel(const std::string& display, int screenWidth, int screenHeight, int height) {
    d = XOpenDisplay(display.c_str());
    if (!d) return;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, screenHeight - height,
                                   unsigned(screenWidth), unsigned(height), 0, 0, 0x303030);
    Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dock), 1);
    long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screenWidth - 1};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(strut), 4);
    XMapWindow(d, w);
    XSync(d, False);
  }
  ~Panel() {
    if (d) XCloseDisplay(d);
  }
  // The work area's height once the manager has taken the strut off it; on
  // time-out the last one published, 0 for none. A manager starting up
  // publishes the whole screen first.
  int workAreaHeight(int screenHeight) {
    int height = 0;
    for (int i = 0; d && i < 100; ++i, sleepSeconds(0.05)) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), 0, 4, False,
                             XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
          data && items >= 4)
        height = int(reinterpret_cast<unsigned long*>(data)[3]);
      if (data) XFree(data);
      if (height > 0 && height < screenHeight) return height;
    }
    return height;
  }
};

} // namespace

// The 1024 x 768 window ran off an 800 x 600 screen, the console line unseen;
// fullscreen cropped the top.
TEST(PictureFill, SmallScreenShowsThePageShrunkWholeInAWindowAndFullscreen) {
  XvfbServer server({}, "800x600x24");
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(playing(game));
  int w = 0, h = 0;
  ASSERT_TRUE(game.windowSize(w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  Placed place = framedPlace(server.display(), game.window());
  EXPECT_GE(place.y, 0);
  EXPECT_LE(place.y + place.height, 600) << "rows below the screen";
  EXPECT_LE(place.x + place.width, 800);
  expectShowsPage(game, fitPicture(800, 600));

  ASSERT_TRUE(game.sendKey("F11"));
  sleepSeconds(0.5);
  ASSERT_TRUE(waitForSize(game, 800, 600));
  expectShowsPage(game, fillPicture(800, 600, false));
}

// A laptop's 1366 x 768 less a panel and the title bar cut the bottom rows.
TEST(PictureFill, WorkAreaLessPanelAndFrameHoldsTheWholeWindow) {
  XvfbServer server({}, "1366x768x24");
  REQUIRE_XVFB(server);
  Panel panel(server.display(), 1366, 768, 32);
  ASSERT_NE(panel.d, nullptr);
  setenv("DISPLAY", server.display().c_str(), 1);
  pid_t manager = startProgram({"openbox", "--sm-disable"}, "/dev/null");
  unsetenv("DISPLAY");
  ASSERT_GT(manager, 0);
  EXPECT_EQ(panel.workAreaHeight(768), 768 - 32) << "the window manager took no strut";
  GameProcess game(server.display());
  ASSERT_TRUE(playing(game));
  sleepSeconds(0.5); // placed and framed
  int w = 0, h = 0;
  ASSERT_TRUE(game.windowSize(w, h));
  EXPECT_LT(h, 768 - 32);
  EXPECT_EQ(w * 3, h * 4) << w << " x " << h;
  Placed place = framedPlace(server.display(), game.window());
  EXPECT_GE(place.y, 0);
  EXPECT_LE(place.y + place.height, 768 - 32) << "rows behind the panel";
  EXPECT_GT(place.height, h) << "no frame was counted";
  EXPECT_GE(place.x, 0);
  EXPECT_LE(place.x + place.width, 1366);
  expectShowsPage(game, fitPicture(w, h));
  endProgram(manager);
}

// Fullscreen on 1920 x 1080 showed 1024 x 768 in wide black borders. The
// fill is sharp where no whole scale comes close, a whole scale where one
// does; --whole-pixels keeps whole scales.
TEST(PictureFill, FullscreenFillsTheHeightOfAWideScreen) {
  struct Row {
    const char* screen;
    int width, height;
    std::vector<std::string> args;
    PictureLayout want;
  } rows[] = {
      {"1920x1080x24", 1920, 1080, {}, {0, true, 240, 0, 1440, 1080}},
      {"1920x1080x24", 1920, 1080, {"--whole-pixels"}, {1, false, 448, 156, 1024, 768}},
      {"2100x1600x24", 2100, 1600, {}, {2, false, 26, 32, 2048, 1536}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.screen) + " " + ::testing::PrintToString(row.args));
    XvfbServer server({}, row.screen);
    REQUIRE_XVFB(server);
    GameProcess game(server.display(), row.args);
    ASSERT_TRUE(playing(game));
    ASSERT_TRUE(game.sendKey("F11"));
    ASSERT_TRUE(waitForSize(game, row.width, row.height)) << "fullscreen is the screen";
    sleepSeconds(0.3);
    const PictureLayout layout = fillPicture(row.width, row.height, !row.args.empty());
    EXPECT_EQ(layout.resampled, row.want.resampled);
    EXPECT_EQ(layout.scale, row.want.scale);
    EXPECT_EQ(layout.x, row.want.x);
    EXPECT_EQ(layout.y, row.want.y);
    EXPECT_EQ(layout.width, row.want.width);
    EXPECT_EQ(layout.height, row.want.height);
    expectShowsPage(game, row.want);
    int w = 0, h = 0;
    std::vector<uint32_t> full = game.capture(&w, &h);
    ASSERT_EQ(full.size(), size_t(row.width) * row.height);
    const int mid = row.height / 2;
    EXPECT_EQ(full[size_t(mid) * w + size_t(row.want.x - 1)], 0u) << "the margin is black";
    EXPECT_EQ(full[size_t(mid) * w + size_t(row.want.x + row.want.width)], 0u);
  }
}

// A 16-bit server was refused although it offers a 32-bit visual; one with
// only 16-bit visuals gets the page in its own pixels, shrunk ones too.
TEST(PictureFill, SixteenAndTwentyFourBitServersShowThePage) {
  struct Row {
    const char* screen;
    std::vector<std::string> extra;
    const int* bits;
    PictureLayout layout;
  } rows[] = {
      {"1280x1024x24", {}, allBits, fitPicture(1024, 768)},
      {"1280x1024x16", {}, allBits, fitPicture(1024, 768)},
      {"1280x1024x16", {"-extension", "Composite"}, bits565, fitPicture(1024, 768)},
      {"800x600x16", {"-extension", "Composite"}, bits565, fitPicture(800, 600)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.screen) + (row.extra.empty() ? "" : " without Composite"));
    XvfbServer server(row.extra, row.screen);
    REQUIRE_XVFB(server);
    GameProcess game(server.display());
    ASSERT_TRUE(playing(game));
    expectShowsPage(game, row.layout, row.bits);
  }
}

TEST(PictureFill, EightBitServerIsRefusedInOneLine) {
  XvfbServer server({}, "1024x768x8");
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  EXPECT_EQ(game.waitExit(20), 1);
  EXPECT_NE(game.standardError().find("quorvane: the X display needs a TrueColor visual of 15 bits or more\n"),
            std::string::npos)
      << game.standardError();
}

// --scale 2 made a 2048 x 1536 window on a 1280 x 1024 screen, silently.
TEST(PictureFill, ScaleLargerThanTheWorkAreaIsCutAndSaidSo) {
  struct Row {
    std::vector<std::string> args;
  } rows[] = {{{"--scale", "2"}}, {{"--scale", "4", "--fullscreen"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    XvfbServer server({}, "1280x1024x24");
    REQUIRE_XVFB(server);
    GameProcess game(server.display(), row.args);
    ASSERT_TRUE(playing(game));
    if (row.args.size() > 2) {
      ASSERT_TRUE(waitForSize(game, 1280, 1024)) << "fullscreen is the screen";
      ASSERT_TRUE(game.sendKey("F11"));
    }
    EXPECT_TRUE(waitForSize(game, 1024, 768));
    const std::string err = game.standardError();
    const std::string line = "quorvane: --scale " + row.args[1] +
                             " does not fit the work area of 1280 x 1024: the window is 1024 x 768\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << "said once";
  }
}
