#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

// A full 128-character row followed by a line end used to take two rows.
TEST(TextCursor, FullRowThenLineEndTakesOneRow) {
  usePlatform(headlessBackend());
  moveCursor(5, 1);
  printText(std::string(textColumns, 'a'), true);
  EXPECT_EQ(cursorRow(), 6);
  EXPECT_EQ(cursorColumn(), 1);
  moveCursor(5, 1);
  printText(std::string(textColumns + 1, 'a'), false);
  EXPECT_EQ(cursorRow(), 6);
  EXPECT_EQ(cursorColumn(), 2);
  moveCursor(7, 121);
  printText("\tx", false); // a tab from the last tab stop runs onto the next row
  EXPECT_EQ(cursorRow(), 8);
  EXPECT_EQ(cursorColumn(), 2);
}

// Transparent text inside the page, at its edges and partly outside must set
// exactly the font's pixels of each cell, whichever path draws it.
TEST(DrawText, SetsExactlyTheFontPixelsWhereverTheCellIs) {
  usePlatform(headlessBackend());
  for (int code = 0; code < 256; ++code)
    for (int r = 0; r < 8; ++r) platform.font[code][r] = static_cast<uint8_t>(code * 7 + r * 31);
  const struct { int x, y; } places[] = {{100, 100}, {0, 0}, {1016, 760}, {-3, 50}, {1020, 765}};
  for (int code : {0x81, 0xFF, 0x5A, 0x01}) {
    for (auto place : places) {
      SCOPED_TRACE(std::to_string(code) + " at " + std::to_string(place.x) + "," +
                   std::to_string(place.y));
      clearPage();
      char text = static_cast<char>(code);
      drawText(place.x, place.y, std::string_view(&text, 1), 0xFF123456);
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
          int x = place.x + c, y = place.y + r;
          if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) continue;
          bool set = platform.font[code][r] & (0x80 >> c);
          EXPECT_EQ(readPixel(x, y), set ? 0xFF123456u : 0xFF000000u) << r << "," << c;
        }
    }
  }
}
