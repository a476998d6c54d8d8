// The clear blanks only the cells drawn since the page's last clear; over
// random frames on both pages it must leave exactly what a full clear does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/headless/headless.h"
#include "platform/mirror.h"
#include "platform/platform.h"
#include "support/canvas_bytes.h"

namespace {

// One frame of random drawing: a block of view cells on the grid, then
// text, view cells, boxes and cursor text over it, some on the grid, some
// off it, some partly or wholly off the page.
struct Frame {
  long long viewX = 0, viewY = 0;
  std::vector<uint8_t> view; // ground, top, colour index per cell
  std::vector<long long> numbers;
  std::string text;
};

constexpr int viewColumns = 24, viewRows = 16;
constexpr uint32_t viewColours[] = {0xFF336699u, 0xFFFFFFFFu, 0xFF000000u, 0xFF336698u};

void randomiseView(Frame& f, std::mt19937& random, int cells) {
  const uint8_t grounds[] = {0, 0xB0, 0xDB, 'A'}, tops[] = {0, '*', 0xDB, 0xFA};
  for (int i = 0; i < cells; ++i) {
    const size_t at = 3 * (random() % (viewColumns * viewRows));
    f.view[at] = grounds[random() % 4];
    f.view[at + 1] = tops[random() % 4];
    f.view[at + 2] = static_cast<uint8_t>(random() % 4);
  }
}

void randomiseOverlays(Frame& f, std::mt19937& random) {
  std::uniform_int_distribution<long long> coordinate(-40, 1060), count(0, 30);
  f.numbers.clear();
  for (long long i = 0, n = count(random); i < 6 * n; ++i) f.numbers.push_back(coordinate(random));
  f.text.clear();
  for (int i = 0; i < 40; ++i) f.text += static_cast<char>(random() % 256);
}

// Mostly last frame's content again with a few changes, as a standing game
// draws it, so that cells are drawn again with the same content.
Frame nextFrame(const Frame& last, std::mt19937& random) {
  Frame f = last;
  if (f.view.empty() || random() % 8 == 0) {
    f.view.assign(3 * viewColumns * viewRows, 0);
    f.viewX = 8 * static_cast<long long>(random() % 120) - 64;
    f.viewY = 8 * static_cast<long long>(random() % 90) - 32;
    randomiseView(f, random, 3 * viewColumns * viewRows);
  }
  randomiseView(f, random, static_cast<int>(random() % 6));
  if (random() % 3 == 0) randomiseOverlays(f, random);
  return f;
}

void draw(const Frame& f) {
  for (int r = 0; r < viewRows; ++r)
    for (int c = 0; c < viewColumns; ++c) {
      const uint8_t* cell = &f.view[3 * size_t(r * viewColumns + c)];
      const uint32_t colour = viewColours[cell[2]];
      drawCellLayers(f.viewX + 8 * c, f.viewY + 8 * r, cell[0], colour, cell[1], ~colour | 0xFF000000u);
    }
  const std::vector<long long>& v = f.numbers;
  for (size_t i = 0; i + 6 <= v.size(); i += 6) {
    const long long x = (v[i + 2] & 1) ? v[i] & ~7LL : v[i], y = (v[i + 2] & 2) ? v[i + 1] & ~7LL : v[i + 1];
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(v[i + 3] * 2654435761u);
    switch (v[i + 4] & 3) {
    case 0: drawText(x, y, std::string_view(f.text).substr(v[i + 5] & 31, 5), colour); break;
    case 1: drawCellLayers(x, y, uint8_t(v[i + 5]), colour, uint8_t(v[i + 3]), ~colour); break;
    case 2: fillBox(x, y, x + (v[i + 5] & 63) - 20, y + (v[i + 3] & 31), colour); break;
    default:
      moveCursor(static_cast<int>(y / 8), static_cast<int>(x / 8));
      printText(std::string_view(f.text).substr(v[i + 5] & 15, 9), false);
    }
  }
}

// A present that keeps each page's picture as an image the way the X11 one
// does, copying only the cells changed since the page was last shown, and
// one picture for both pages the way the browser's canvas does; it counts
// the presents whose image then differs from the page, or whose one picture
// changed outside the cells and rows it says it changed.
std::vector<uint32_t> mirrors[2];
PictureMirror onePicture;
int wrongPresents = 0;

bool changedOnlyWhereSaid(const std::vector<uint32_t>& before, const PictureMirror& after) {
  for (int r = 0; r < textRows; ++r)
    for (int c = 0; c < textColumns; ++c) {
      const bool said = after.updated[r][c / 64] >> (c % 64) & 1;
      if (said && 8 * r >= after.firstRow && 8 * r + 7 <= after.lastRow) continue;
      for (int k = 0; k < 8; ++k) {
        const auto at = std::ptrdiff_t(8 * r + k) * screenWidth + 8 * c;
        if (!std::equal(before.begin() + at, before.begin() + at + 8, after.pixels.begin() + at)) return false;
      }
    }
  return true;
}

void mirrorPresent(const Page& page) {
  std::vector<uint32_t>& mirror = mirrors[&page == &platform.pages[1]];
  forEachCellRun(page.changed, [&](int x, int y, int width) {
    for (int k = 0; k < 8; ++k) {
      const size_t at = static_cast<size_t>(y + k) * screenWidth + static_cast<size_t>(x);
      std::copy_n(page.pixels.begin() + std::ptrdiff_t(at), width, mirror.begin() + std::ptrdiff_t(at));
    }
  });
  wrongPresents += mirror != page.pixels;
  static std::vector<uint32_t> before;
  before = onePicture.pixels;
  updateMirror(onePicture, page);
  wrongPresents += onePicture.pixels != page.pixels || !areCanvasBytesOf(onePicture.rgba, page.pixels) ||
                   !changedOnlyWhereSaid(before, onePicture);
}

} // namespace

// Labels: slow
TEST(TrackedClear, LeavesWhatAFullClearLeavesOverRandomFrames) {
  static PlatformBackend mirroring = [] {
    PlatformBackend b = headlessBackend();
    b.present = mirrorPresent;
    return b;
  }();
  usePlatform(mirroring);
  for (auto& mirror : mirrors) mirror.assign(size_t(screenWidth) * screenHeight, 0xFF000000u);
  onePicture = PictureMirror();
  updateMirror(onePicture, platform.pages[1]);
  wrongPresents = 0;
  std::string error;
  ASSERT_TRUE(openWindow("t", error)) << error;
  std::mt19937 random(23);
  Frame f;
  int presents = 0;
  for (int frame = 0; frame < 400; ++frame) {
    SCOPED_TRACE(frame);
    selectPages(frame & 1, 1 - (frame & 1));
    ++presents;
    f = nextFrame(f, random);
    // The reference on a copy of the whole state: every pixel blanked.
    Platform before = platform;
    Page& page = platform.pages[platform.workPage];
    std::fill(page.pixels.begin(), page.pixels.end(), 0xFF000000u);
    platform.cursorRow = platform.cursorColumn = 1;
    draw(f);
    const std::vector<uint32_t> want = page.pixels;
    platform = before;

    clearPage();
    draw(f);
    Page settled = platform.pages[platform.workPage];
    settlePage(settled);
    ASSERT_TRUE(settled.pixels == want);
    for (int probe = 0; probe < 64; ++probe) {
      const int x = static_cast<int>(random() % screenWidth), y = static_cast<int>(random() % screenHeight);
      ASSERT_EQ(readPixel(x, y), want[size_t(y) * screenWidth + size_t(x)]) << x << "," << y;
    }
  }
  EXPECT_EQ(wrongPresents, 0) << "of " << presents;
  closeWindow();
}

// Pixels written by hand through drawingPage() are not tracked cell by
// cell, so the next clear must blank the whole page.
TEST(TrackedClear, BlanksEverythingAfterWritingByHand) {
  usePlatform(headlessBackend());
  std::string error;
  ASSERT_TRUE(openWindow("t", error)) << error;
  clearPage();
  for (uint32_t& p : drawingPage().pixels) p = 0xFF123456u;
  clearPage();
  for (int y = 0; y < screenHeight; y += 37)
    for (int x = 0; x < screenWidth; x += 29) ASSERT_EQ(readPixel(x, y), 0xFF000000u) << x << "," << y;
  closeWindow();
}
