// Drawing on a headless page and the key buffer: what lands on which pixel,
// what the cursor does, and that no coordinate reaches outside the page.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

void openHeadless() {
  usePlatform(headlessBackend());
  std::string error;
  ASSERT_TRUE(openWindow("t", error)) << error;
}

bool bit(int code, int row, int column) { return platform.font[code][row] & (0x80 >> column); }

// The 8x8 cell at pixel (x, y) shows code in ink over paper.
::testing::AssertionResult cellShows(int x, int y, int code, uint32_t ink, uint32_t paper) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      uint32_t want = bit(code, r, c) ? ink : paper;
      if (readPixel(x + c, y + r) != want)
        return ::testing::AssertionFailure() << "pixel (" << x + c << ", " << y + r << ") is "
                                             << std::hex << readPixel(x + c, y + r);
    }
  return ::testing::AssertionSuccess();
}

} // namespace

TEST(Drawing, TextAtAPixelSetsOnlyTheGlyphsPixels) {
  openHeadless();
  fillBox(0, 0, 1023, 767, 0xFF203040);
  drawText(101, 53, "A\xdb", 0xFFFF0000); // 219 is the full block
  EXPECT_TRUE(cellShows(101, 53, 'A', 0xFFFF0000, 0xFF203040));
  EXPECT_TRUE(cellShows(109, 53, 219, 0xFFFF0000, 0xFF203040));
  EXPECT_EQ(readPixel(117, 53), 0xFF203040u);

  setTextColour(0xFF00FF00);
  drawText(0, 0, "B");
  EXPECT_TRUE(cellShows(0, 0, 'B', 0xFF00FF00, 0xFF203040));
}

// Every glyph row goes through a mask; a wrong mask, lane or layer order
// shows against a reference painted pixel by pixel on a patterned page.
// Labels: slow
TEST(Drawing, CellLayersMatchAPixelByPixelPainting) {
  openHeadless();
  std::vector<uint32_t> want(drawingPage().pixels.size());
  for (size_t i = 0; i < want.size(); ++i) want[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  drawingPage().pixels = want;
  auto paint = [&](long long x, long long y, int code, uint32_t colour) {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (code != 0 && bit(code, r, c) && x + c >= 0 && x + c < 1024 && y + r >= 0 && y + r < 768)
          want[size_t(y + r) * 1024 + size_t(x + c)] = colour;
  };
  // Whole cells on a grid, then cells hanging over every edge.
  struct Spot {
    long long x, y;
  };
  std::vector<Spot> spots;
  for (int k = 0; k < 256; ++k) spots.push_back({8 + 9 * (k % 100), 16 + 9 * (k / 100)});
  for (Spot edge : {Spot{-3, 40}, Spot{1019, 50}, Spot{60, -5}, Spot{70, 764}, Spot{-7, -7}, Spot{1023, 767}})
    spots.push_back(edge);
  for (size_t i = 0; i < spots.size(); ++i) {
    int ground = int(i % 256), top = int((i * 37 + 5) % 256);
    if (i % 11 == 0) top = 0;
    if (i % 13 == 0) ground = 219;
    uint32_t gc = 0xFF000000u | uint32_t(i * 0x10204), tc = 0xFF800000u | uint32_t(i * 0x30201);
    drawCellLayers(spots[i].x, spots[i].y, uint8_t(ground), gc, uint8_t(top), tc);
    paint(spots[i].x, spots[i].y, ground, gc);
    paint(spots[i].x, spots[i].y, top, tc);
  }
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(drawingPage().pixels[i], want[i]) << "pixel " << i % 1024 << ", " << i / 1024;

  // Transparent text and opaque cursor text of every code.
  std::string codes(256, ' ');
  for (int k = 0; k < 256; ++k) codes[size_t(k)] = char(k);
  drawText(0, 300, codes.substr(0, 128), 0xFF0000FF);
  drawText(0, 308, codes.substr(128), 0xFF00FF00);
  for (int k = 0; k < 256; ++k) paint(8 * (k % 128), 300 + 8 * (k / 128), k, k < 128 ? 0xFF0000FF : 0xFF00FF00);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(drawingPage().pixels[i], want[i]) << i;
  codes['\t'] = 'A'; // a tab moves the cursor instead
  moveCursor(60, 1);
  setTextColour(0xFFABCDEF);
  printText(codes, false);
  for (int k = 0; k < 256; ++k)
    EXPECT_TRUE(cellShows(8 * (k % 128), 472 + 8 * (k / 128), uint8_t(codes[size_t(k)]), 0xFFABCDEF, 0xFF000000)) << k;
}

TEST(Drawing, CursorTextFillsItsCellsAndAdvances) {
  openHeadless();
  fillBox(0, 0, 1023, 767, 0xFFFFFFFF);
  setTextColour(0xFF502828);
  moveCursor(3, 5);
  printText("Hi", false);
  EXPECT_TRUE(cellShows(32, 16, 'H', 0xFF502828, 0xFF000000));
  EXPECT_TRUE(cellShows(40, 16, 'i', 0xFF502828, 0xFF000000));
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorColumn(), 7);
  printText("", true);
  EXPECT_EQ(cursorRow(), 4);
  EXPECT_EQ(cursorColumn(), 1);

  // Past column 128 the text goes on at the start of the next row.
  moveCursor(10, 128);
  printText("xy", false);
  EXPECT_TRUE(cellShows(1016, 72, 'x', 0xFF502828, 0xFF000000));
  EXPECT_TRUE(cellShows(0, 80, 'y', 0xFF502828, 0xFF000000));
}

TEST(Drawing, NumbersKeepASignPosition) {
  struct Row {
    long long value;
    std::string text;
  } rows[] = {{60, " 60"}, {0, " 0"}, {-5, "-5"}, {LLONG_MIN, "-9223372036854775808"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    openHeadless();
    fillBox(0, 0, 1023, 767, 0xFFFFFFFF);
    moveCursor(1, 1);
    printNumber(row.value, false);
    for (size_t i = 0; i < row.text.size(); ++i)
      EXPECT_TRUE(cellShows(8 * static_cast<int>(i), 0, static_cast<uint8_t>(row.text[i]),
                            platform.textColour, 0xFF000000));
    EXPECT_EQ(cursorColumn(), 1 + static_cast<int>(row.text.size()));
  }
}

// Where the character after a tab lands.
TEST(Drawing, TabsStopAtColumnsEightKPlusOne) {
  struct Row {
    int from, row, column;
  } rows[] = {{1, 1, 9}, {8, 1, 9}, {9, 1, 17}, {16, 1, 17}, {120, 1, 121}, {121, 2, 1},
              {128, 2, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.from);
    openHeadless();
    fillBox(0, 0, 1023, 767, 0xFFFFFFFF);
    moveCursor(1, row.from);
    printText("\tx", false);
    EXPECT_TRUE(cellShows(8 * (row.column - 1), 8 * (row.row - 1), 'x', platform.textColour,
                          0xFF000000));
    EXPECT_EQ(cursorRow(), row.row);
    EXPECT_EQ(cursorColumn(), row.column + 1);
  }
}

TEST(Drawing, BoxesIncludeBothCornersInEitherOrder) {
  openHeadless();
  fillBox(5, 6, 7, 8, 0xFF0000FF);
  fillBox(27, 28, 25, 26, 0xFF00FF00);
  struct Row {
    int x, y;
    uint32_t colour;
  } rows[] = {{5, 6, 0xFF0000FF},  {7, 8, 0xFF0000FF},  {4, 6, 0xFF000000},  {8, 8, 0xFF000000},
              {5, 9, 0xFF000000},  {5, 5, 0xFF000000},  {25, 26, 0xFF00FF00}, {27, 28, 0xFF00FF00},
              {28, 28, 0xFF000000}, {25, 25, 0xFF000000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    EXPECT_EQ(readPixel(row.x, row.y), row.colour);
  }
}

// Far-off coordinates and long strings clip instead of writing out of bounds
// or overflowing; a sanitizer build checks the arithmetic on the way.
TEST(Drawing, AnyCoordinateIsClipped) {
  openHeadless();
  const std::string longText(2000, '\xdb');
  drawText(LLONG_MIN, LLONG_MIN, longText, 0xFFFFFFFF);
  drawText(LLONG_MAX, LLONG_MAX, longText, 0xFFFFFFFF);
  drawText(LLONG_MIN, 0, longText, 0xFFFFFFFF);
  drawText(LLONG_MAX - 3, 0, longText, 0xFFFFFFFF);
  drawText(0, LLONG_MAX - 3, longText, 0xFFFFFFFF);
  drawText(INT_MIN, INT_MAX, longText, 0xFFFFFFFF);
  fillBox(LLONG_MIN, LLONG_MIN, -1, -1, 0xFFFFFFFF);
  fillBox(1024, 768, LLONG_MAX, LLONG_MAX, 0xFFFFFFFF);
  moveCursor(INT_MIN, INT_MIN);
  printText(longText, true);
  moveCursor(INT_MAX, INT_MAX);
  printText(longText, true);
  for (uint32_t p : drawingPage().pixels) ASSERT_EQ(p, 0xFF000000u);

  // Text starting far left shows only its cells that reach the page.
  drawText(-8 * 1000 + 4, 100, longText, 0xFFFFFFFF);
  EXPECT_EQ(readPixel(0, 100), 0xFFFFFFFFu);
  EXPECT_EQ(readPixel(1023, 107), 0xFFFFFFFFu);
  EXPECT_EQ(readPixel(0, 99), 0xFF000000u);

  fillBox(LLONG_MIN, LLONG_MIN, LLONG_MAX, LLONG_MAX, 0xFF112233);
  EXPECT_EQ(readPixel(0, 0), 0xFF112233u);
  EXPECT_EQ(readPixel(1023, 767), 0xFF112233u);
  EXPECT_EQ(readPixel(-1, 0), 0u);
  EXPECT_EQ(readPixel(0, 768), 0u);
}

TEST(KeyBuffer, PostsAndTakesKeysInOrder) {
  usePlatform(headlessBackend());
  EXPECT_EQ(extendedKey(KeyF1), std::string("\xff\x3b", 2));
  EXPECT_EQ(extendedKey(KeyWindowClose), std::string("\xff\x6b", 2));
  EXPECT_FALSE(takeKeyPosted());
  postKey("a");
  postKey(extendedKey(KeyF10));
  postKey(""); // nothing
  EXPECT_TRUE(takeKeyPosted());
  EXPECT_FALSE(takeKeyPosted());
  postKey("b");
  EXPECT_EQ(nextKey(), "a");
  EXPECT_FALSE(takeKeyPosted()); // a take clears it
  EXPECT_EQ(nextKey(), extendedKey(KeyF10));
  EXPECT_EQ(nextKey(), "b");
  EXPECT_EQ(nextKey(), "");
}

// A Ctrl chord posted nothing but left the flag set, so the frame that acted
// on it had the pause after its shortcut end at once: Ctrl+V pasted twice.
TEST(KeyBuffer, AFrameReadCountsAChordAsRead) {
  usePlatform(headlessBackend());
  markKeyPosted();
  EXPECT_TRUE(takeFrameInput().key.empty());
  EXPECT_FALSE(takeKeyPosted());
  markKeyPosted(); // a new event after the read still ends the pause
  EXPECT_TRUE(takeKeyPosted());
}

// A chord pressed and let go between two frame reads acts once, not never.
TEST(KeyBuffer, ATapBetweenTwoReadsIsHeldForOneRead) {
  usePlatform(headlessBackend());
  setKeyHeld(KeyCtrl, true);
  setKeyHeld(KeyV, true);
  setKeyHeld(KeyV, false);
  setKeyHeld(KeyCtrl, false);
  FrameInput first = takeFrameInput();
  EXPECT_TRUE(first.held(KeyCtrl) && first.held(KeyV));
  EXPECT_FALSE(takeFrameInput().held(KeyV));
  setKeyHeld(KeyV, true);
  releaseAllKeys(); // focus lost: nothing stays pressed
  EXPECT_FALSE(takeFrameInput().held(KeyV));
}

// A consumer that stops reading keeps the newest keys, not an endless queue.
TEST(KeyBuffer, DropsTheOldestKeysWhenFull) {
  usePlatform(headlessBackend());
  for (int i = 0; i < 300; ++i) postKey(std::to_string(i));
  EXPECT_EQ(nextKey(), "44");
  int left = 1;
  while (!nextKey().empty()) ++left;
  EXPECT_EQ(left, 256);
}

TEST(KeyBuffer, HeldStateIgnoresCodesOutOfRange) {
  usePlatform(headlessBackend());
  setKeyHeld(KeyUp, true);
  setKeyHeld(KeyCtrl, true);
  setKeyHeld(-1, true);
  setKeyHeld(256, true);
  EXPECT_TRUE(keyHeld(KeyUp));
  EXPECT_FALSE(keyHeld(-1));
  EXPECT_FALSE(keyHeld(256));
  setKeyHeld(KeyUp, false);
  EXPECT_FALSE(keyHeld(KeyUp));
  EXPECT_TRUE(keyHeld(KeyCtrl));
  releaseAllKeys();
  EXPECT_FALSE(keyHeld(KeyCtrl));
}

// The headless backend's clipboard: one string a selection, the game's own
// code page both ways, cut at the first NUL.
// Labels: threads
TEST(HeadlessClipboard, KeepsEachSelectionsTextUntilShutdown) {
  usePlatform(headlessBackend());
  EXPECT_EQ(clipboardGet(selectionClipboard), "");
  EXPECT_EQ(clipboardSet("p\xB0", selectionPrimary), 1);
  EXPECT_EQ(clipboardSet(std::string("c\0x", 3), 9), 1); // any other number is CLIPBOARD
  EXPECT_EQ(clipboardSet("", selectionClipboard), 0);
  EXPECT_EQ(clipboardSet(std::string("\0y", 2), selectionSecondary), 0);
  EXPECT_EQ(clipboardGet(selectionPrimary), "p\xB0");
  EXPECT_EQ(clipboardGet(selectionSecondary), "");
  EXPECT_EQ(clipboardGet(selectionClipboard), "c");
  shutdownClipboard();
  EXPECT_EQ(clipboardGet(selectionPrimary), "");
}
