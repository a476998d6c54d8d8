// The X11 present at integer scales in this process: every page pixel must
// arrive as a block of its colour, scaled in the server or on the client,
// through shared memory or plain image requests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/x11/x11.h"
#include "x11/xvfb.h"

namespace {

// Whether the window shows the drawing page with each pixel a scale x scale
// block; `wrong` counts the pixels that differ.
bool showsScaledPage(const std::string& display, unsigned long window, int scale, size_t& wrong) {
  int width = 0, height = 0;
  std::vector<uint32_t> shown = captureWindow(display, window, &width, &height);
  if (width != screenWidth * scale || height != screenHeight * scale) return false;
  wrong = 0;
  const std::vector<uint32_t>& page = platform.pages[platform.visiblePage].pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      wrong += shown[size_t(y) * size_t(width) + size_t(x)] !=
               (page[size_t(y / scale) * screenWidth + size_t(x / scale)] & 0xFFFFFF);
  return wrong == 0;
}

} // namespace

TEST(ScaledPresent, EveryPixelIsABlockOfItsColour) {
  struct Row {
    bool shm, client;
    int scale;
  } rows[] = {{true, false, 2}, {true, true, 2}, {false, false, 2}, {false, true, 2},
              {true, false, 3}, {false, true, 3}};
  std::mt19937 random(11);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.shm ? "MIT-SHM" : "plain") + (row.client ? " client " : " server ") +
                 std::to_string(row.scale));
    XvfbServer server(row.shm ? std::vector<std::string>{}
                              : std::vector<std::string>{"-extension", "MIT-SHM"},
                      "3200x2400x24");
    REQUIRE_XVFB(server);
    setenv("DISPLAY", server.display().c_str(), 1);
    usePlatform(x11Backend());
    platform.display.scale = row.scale;
    platform.display.clientScaling = row.client;
    std::string error;
    ASSERT_TRUE(openWindow("Scaled Present", error)) << error;
    unsigned long window = findWindowByName(server.display(), "Scaled Present", 10);
    ASSERT_NE(window, 0u);
    selectPages(0, 1);
    // Neighbours all differ, so a block shifted by one pixel shows.
    for (uint32_t& p : drawingPage().pixels) p = 0xFF000000u | (random() & 0xFFFFFF);
    size_t wrong = 0;
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
      selectPages(1, 0);
      shown = showsScaledPage(server.display(), window, row.scale, wrong);
      if (!shown) usleep(50000);
    }
    EXPECT_TRUE(shown) << wrong << " pixels wrong";
    closeWindow();
  }
  usePlatform(headlessBackend());
  unsetenv("DISPLAY");
}

// A shared image takes only the cells changed since its page was last shown;
// over frames of random boxes and text on both pages, the window must show
// each page exactly.
TEST(ScaledPresent, ChangedCellsOnlyStillShowEachPageExactly) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  setenv("DISPLAY", server.display().c_str(), 1);
  usePlatform(x11Backend());
  platform.display.scale = 1;
  std::string error;
  ASSERT_TRUE(openWindow("Changed Cells", error)) << error;
  unsigned long window = findWindowByName(server.display(), "Changed Cells", 10);
  ASSERT_NE(window, 0u);
  std::mt19937 random(5);
  for (int frame = 0; frame < 24; ++frame) {
    SCOPED_TRACE(frame);
    selectPages(frame & 1, 1 - (frame & 1));
    clearPage();
    for (int i = 0; i < 20; ++i) {
      long long x = random() % 1100 - 40, y = random() % 840 - 40;
      uint32_t colour = 0xFF000000u | (random() & 0xFFFFFF);
      if (i % 2) fillBox(x, y, x + random() % 200, y + random() % 100, colour);
      else drawText(x, y, "Changed cells", colour);
    }
    selectPages(1 - (frame & 1), frame & 1);
    size_t wrong = 0;
    bool shown = false;
    for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
      shown = showsScaledPage(server.display(), window, 1, wrong);
      if (!shown) usleep(20000);
    }
    ASSERT_TRUE(shown) << wrong << " pixels wrong";
  }
  closeWindow();
  usePlatform(headlessBackend());
  unsetenv("DISPLAY");
}
