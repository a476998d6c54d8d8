// The one-picture mirror: what a canvas shows, followed through presents of
// two pages whose changed cells each speak only of their own last showing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/mirror.h"
#include "platform/platform.h"
#include "support/canvas_bytes.h"

namespace {

PictureMirror shownPicture;
int wrongPresents = 0;

void mirrorPresent(const Page& page) {
  updateMirror(shownPicture, page);
  wrongPresents += shownPicture.pixels != page.pixels || !areCanvasBytesOf(shownPicture.rgba, page.pixels);
}

bool updatedCell(const PictureMirror& mirror, int row, int column) {
  return mirror.updated[row][column / 64] >> (column % 64) & 1;
}

int updatedCells(const PictureMirror& mirror) {
  int count = 0;
  for (const auto& row : mirror.updated) count += __builtin_popcountll(row[0]) + __builtin_popcountll(row[1]);
  return count;
}

} // namespace

// Each page draws its own letter in the same cell every frame, so neither
// page ever changes that cell again, yet the picture must change at every
// present: checking only the presented page's changed cells showed the
// other page's letter from the third present on.
TEST(PictureMirror, FollowsTwoPagesThatKeepDifferentCells) {
  static PlatformBackend mirroring = [] {
    PlatformBackend b = headlessBackend();
    b.present = mirrorPresent;
    return b;
  }();
  usePlatform(mirroring);
  shownPicture = PictureMirror();
  wrongPresents = 0;
  std::string error;
  ASSERT_TRUE(openWindow("t", error)) << error;
  for (int frame = 0; frame < 8; ++frame) {
    selectPages(frame & 1, 1 - (frame & 1));
    clearPage();
    drawText(80, 40, (frame & 1) ? "X" : "A", 0xFFFFFFFFu);
  }
  selectPages(0, 1);
  selectPages(1, 0);
  EXPECT_EQ(wrongPresents, 0);
  closeWindow();
}

TEST(PictureMirror, ReportsTheCellsItChangedAndTheirRows) {
  Page page;
  PictureMirror mirror;
  ASSERT_TRUE(updateMirror(mirror, page)) << "the first update takes the whole page";
  EXPECT_EQ(mirror.firstRow, 0);
  EXPECT_EQ(mirror.lastRow, screenHeight - 1);
  EXPECT_EQ(updatedCells(mirror), textRows * textColumns);

  // Changed cells whose pixels are the same again change nothing.
  for (auto& row : page.changed) row[0] = row[1] = ~0ull;
  EXPECT_FALSE(updateMirror(mirror, page));
  EXPECT_EQ(updatedCells(mirror), 0);
  EXPECT_LT(mirror.lastRow, mirror.firstRow);

  // One pixel in column 70, row 5 of cells, the second-to-last of its cell.
  for (auto& row : page.changed) row[0] = row[1] = 0;
  page.pixels[size_t(46) * screenWidth + 8 * 70 + 6] = 0xFF0000FFu;
  page.changed[5][1] = 1ull << 6;
  ASSERT_TRUE(updateMirror(mirror, page));
  EXPECT_EQ(mirror.pixels, page.pixels);
  EXPECT_TRUE(areCanvasBytesOf(mirror.rgba, page.pixels));
  EXPECT_EQ(updatedCells(mirror), 1);
  EXPECT_TRUE(updatedCell(mirror, 5, 70));
  EXPECT_EQ(mirror.firstRow, 40);
  EXPECT_EQ(mirror.lastRow, 47);

  // Emptied (the surface showed something else), it takes the page again.
  mirror.pixels.clear();
  ASSERT_TRUE(updateMirror(mirror, page));
  EXPECT_EQ(mirror.pixels, page.pixels);
  EXPECT_EQ(updatedCells(mirror), textRows * textColumns);
}

TEST(PictureMirror, CanvasBytesAreRedGreenBlueOpaque) {
  const struct {
    uint32_t pixel;
    uint8_t bytes[4];
  } rows[] = {
      {0xFF123456u, {0x12, 0x34, 0x56, 0xFF}},
      {0x00ABCDEFu, {0xAB, 0xCD, 0xEF, 0xFF}}, // the page's alpha is not the canvas's
      {0xFF000000u, {0x00, 0x00, 0x00, 0xFF}},
      {0x7FFF0001u, {0xFF, 0x00, 0x01, 0xFF}},
  };
  Page page;
  PictureMirror mirror;
  updateMirror(mirror, page);
  // Each value in a cell of its own, and at the start of the page, taken whole.
  for (size_t i = 0; i < 4; ++i) {
    page.pixels[8 * i + 3 + screenWidth] = page.pixels[i] = rows[i].pixel;
    page.changed[0][0] |= 1ull << i;
  }
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole page" : "cell by cell");
    if (whole) mirror.pixels.clear();
    ASSERT_TRUE(updateMirror(mirror, page));
    for (size_t i = 0; i < 4; ++i)
      for (size_t b = 0; b < 4; ++b) {
        EXPECT_EQ(mirror.rgba[4 * i + b], rows[i].bytes[b]) << i;
        EXPECT_EQ(mirror.rgba[4 * (8 * i + 3 + screenWidth) + b], rows[i].bytes[b]) << i;
      }
  }
}
