#include <gtest/gtest.h>

#include <string>

#include "app/platform/platform.h"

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
