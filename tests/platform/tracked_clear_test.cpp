// The clear blanks only the cells drawn since the page's last clear; over
// random frames on both pages it must leave exactly what a full clear does.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// One frame of random drawing: text, view cells, boxes and cursor text,
// some on the grid, some off it, some partly or wholly off the page.
struct Frame {
  std::vector<long long> numbers;
  std::string text;
};

Frame randomFrame(std::mt19937& random) {
  Frame f;
  std::uniform_int_distribution<long long> coordinate(-40, 1060), count(0, 60);
  for (long long i = 0, n = count(random); i < 6 * n; ++i) f.numbers.push_back(coordinate(random));
  for (int i = 0; i < 40; ++i) f.text += static_cast<char>(random() % 256);
  return f;
}

void draw(const Frame& f) {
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

} // namespace

TEST(TrackedClear, LeavesWhatAFullClearLeavesOverRandomFrames) {
  usePlatform(headlessBackend());
  std::string error;
  ASSERT_TRUE(openWindow("t", error)) << error;
  std::mt19937 random(23);
  for (int frame = 0; frame < 200; ++frame) {
    SCOPED_TRACE(frame);
    selectPages(frame & 1, 1 - (frame & 1));
    Frame f = randomFrame(random);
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
    ASSERT_TRUE(platform.pages[platform.workPage].pixels == want);
  }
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
