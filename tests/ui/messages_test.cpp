// Panels, the fading message log and centred text, read back from the page.
#include <gtest/gtest.h>

#include <string>

#include "ui/messages.h"
#include "world/code_font.h"

namespace {
void start() {
  useCodeFont();
  resetMessageLog();
}
const uint32_t blue = 0xFF000060u;
} // namespace

TEST(Panel, InformationPanelGeometry) {
  start();
  drawPanel(216, 8, 808, 40, blue, "Information");
  // The run under the title is erased from x 231 to 319: the run character
  // at 224 loses its last column and the title covers 232..319.
  EXPECT_EQ(textAt(232, 8, 11), "Information");
  EXPECT_EQ(colourAt(232, 8), blue);
  EXPECT_EQ(readPixel(230, 9), blue);
  EXPECT_EQ(readPixel(231, 9), 0xFF000000u);
  EXPECT_EQ(codeAt(320, 8), 205);
  EXPECT_EQ(codeAt(800, 8), 205); // the 73rd character of the run
  EXPECT_EQ(textAt(224, 40, 73), std::string(73, char(205)));
  EXPECT_EQ(codeAt(808, 40), 188);
  struct Corner {
    int x, y, code;
  } corners[] = {{216, 8, 201}, {808, 8, 187}, {216, 40, 200}, {808, 40, 188}};
  for (const Corner& c : corners) EXPECT_EQ(codeAt(c.x, c.y), c.code) << c.x << "," << c.y;
  for (int y : {16, 24, 32}) {
    EXPECT_EQ(codeAt(216, y), 186) << y;
    EXPECT_EQ(codeAt(808, y), 186) << y;
  }
  // Nothing outside the frame.
  EXPECT_EQ(codeAt(816, 8), 0);
  EXPECT_EQ(codeAt(216, 48), 0);
}

TEST(Panel, EmptyTitleErasesNothing) {
  start();
  fillBox(0, 0, 1023, 767, 0xFFFFFFFFu);
  drawPanel(216, 648, 808, 736, blue, "");
  EXPECT_EQ(readPixel(240, 655), 0xFFFFFFFFu); // below the top run, untouched
  EXPECT_EQ(readPixel(231, 649), blue);
  EXPECT_EQ(readPixel(300, 649), blue);
}

TEST(Panel, NarrowFramesDrawNoRun) {
  start();
  drawPanel(100, 100, 108, 116, blue, "");
  EXPECT_EQ(codeAt(100, 100), 201);
  EXPECT_EQ(codeAt(108, 100), 187);
  EXPECT_EQ(codeAt(100, 108), 186);
  drawPanel(300, 100, 290, 116, blue, ""); // inverted: corners only, no crash
  EXPECT_EQ(codeAt(300, 100), 201);
}

// A frame that starts far left of the page still shows its run across it.
TEST(Panel, RunFromFarLeftReachesThePage) {
  start();
  drawPanel(-1600, 8, 808, 40, blue, "");
  EXPECT_EQ(textAt(0, 8, 101), std::string(101, char(205))); // x 0..800
  EXPECT_EQ(textAt(0, 40, 101), std::string(101, char(205)));
  EXPECT_EQ(codeAt(808, 8), 187);
  clearPage();
  drawPanel(-1604, 8, 804, 40, blue, ""); // off the cell grid: a part character at x 0
  EXPECT_EQ(readPixel(3, 9), blue);
  EXPECT_EQ(readPixel(4, 9), blue);
  EXPECT_EQ(textAt(4, 8, 100), std::string(100, char(205)));
}

TEST(MessageLog, NewestOnTopInFadingGreys) {
  start();
  for (const char* text : {"one", "two", "three"}) addMessage(text);
  drawMessages(224, 656, 10);
  struct Row {
    int y;
    const char* text;
    uint32_t grey;
  } rows[] = {{656, "three", 118}, {664, "two", 109}, {672, "one", 99}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(textAt(224, row.y, int(std::string(row.text).size())), row.text);
    EXPECT_EQ(colourAt(224, row.y), 0xFF000000u + row.grey * 0x010101u);
  }
  EXPECT_EQ(codeAt(224, 680), 0);
}

TEST(MessageLog, KeepsTheNewestTen) {
  start();
  for (int i = 1; i <= 12; ++i) addMessage("m" + std::to_string(i));
  drawMessages(224, 656, 10);
  const uint32_t greys[] = {118, 109, 99, 90, 80, 70, 61, 51, 42, 32};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    std::string text = "m" + std::to_string(12 - i);
    EXPECT_EQ(textAt(224, 656 + 8 * i, int(text.size())), text);
    EXPECT_EQ(colourAt(224, 656 + 8 * i), 0xFF000000u + greys[i] * 0x010101u);
  }
  EXPECT_EQ(codeAt(224, 736), 0);
  EXPECT_EQ(messageLog.lines[10], "m3");
  // A count past the ten lines draws the ten, faded for that count.
  clearPage();
  drawMessages(0, 0, 20);
  EXPECT_EQ(textAt(0, 72, 2), "m3");
  EXPECT_EQ(colourAt(0, 72), 0xFF000000u + 80 * 0x010101u); // w = 0.5
  EXPECT_EQ(codeAt(0, 80), 0);
}

TEST(MessageLog, EmptyMessageHidesOlderLines) {
  start();
  addMessage("old");
  addMessage("");
  drawMessages(224, 656, 10);
  EXPECT_EQ(litPixels(), 0);
  addMessage("new");
  drawMessages(224, 656, 10);
  EXPECT_EQ(textAt(224, 656, 3), "new");
  EXPECT_EQ(codeAt(224, 664), 0);
  EXPECT_EQ(codeAt(224, 672), 0);
}

TEST(PrintCentred, StartsHalfTheSpareColumnsIn) {
  struct Row {
    int length, column;
  } rows[] = {{53, 37}, {14, 57}, {1, 63}, {128, 1}, {0, 64}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    start();
    std::string text(static_cast<size_t>(row.length), 'w');
    printCentred(text, 5, 10, 20, 30);
    if (row.length > 0) {
      EXPECT_EQ(codeAt(8 * (row.column - 1), 32), 'w');
      EXPECT_EQ(colourAt(8 * (row.column - 1), 32), 0xFF0A141Eu);
      if (row.column > 1) {
        EXPECT_EQ(codeAt(8 * (row.column - 2), 32), 0);
      }
    }
    if (row.length < 128) { // a full row wraps by itself before the line ends
      EXPECT_EQ(cursorRow(), 6);
      EXPECT_EQ(cursorColumn(), 1);
    }
  }
}

TEST(PrintCentred, MinusOneKeepsTheTextColour) {
  struct Row {
    int r, g, b;
  } rows[] = {{-1, -1, -1}, {-1, 5, 5}, {5, -1, 5}, {5, 5, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.r) + "," + std::to_string(row.g) + "," +
                 std::to_string(row.b));
    start();
    setTextColour(0xFF112233u);
    printCentred("xy", 2, row.r, row.g, row.b);
    EXPECT_EQ(colourAt(8 * 62, 8), 0xFF112233u);
    EXPECT_EQ(textColour(), 0xFF112233u);
  }
  start();
  printCentred("xy", 2, 0, 0, 255);
  EXPECT_EQ(textColour(), 0xFF0000FFu);
}
