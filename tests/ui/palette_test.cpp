// Readable text: every colour of the interface reaches the contrast with it
// on and is as designed with it off, on the drawn screens as in the table;
// the universe's samples on the help screen keep their colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/contrast.h"
#include "nav/world_state.h"
#include "noise/random.h"
#include "page_text.h"
#include "support/colour_hue.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screens.h"
#include "world/tables.h"

namespace {

constexpr uint32_t black = 0xFF000000u;

std::string hex(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", unsigned(colour & 0xFFFFFFu));
  return text;
}

class ReadableText : public ::testing::Test {
 protected:
  void TearDown() override { setReadableText(false); }
};

// The page's pixels, as the player would see them.
std::vector<uint32_t> pagePixels() {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) pixels.push_back(readPixel(x, y) | 0xFF000000u);
  return pixels;
}

// The colours a cell of a captured page holds.
std::set<uint32_t> cellColours(const std::vector<uint32_t>& pixels, int column, int row) {
  std::set<uint32_t> colours;
  for (int y = 8 * (row - 1); y < 8 * row; ++y)
    for (int x = 8 * (column - 1); x < 8 * column; ++x) colours.insert(pixels[size_t(y) * screenWidth + size_t(x)]);
  return colours;
}

// Cells of the interface hold one ink over black, and that ink reaches the
// readable contrast; `sample` tells the cells that show the universe's own
// colours, which must be as they are without readable text.
void expectReadableCells(const std::vector<uint32_t>& readable, const std::vector<uint32_t>& designed,
                         bool (*sample)(int column, int row, int legendRow), int legendRow) {
  int inked = 0;
  for (int row = 1; row <= textRows; ++row)
    for (int column = 1; column <= textColumns; ++column) {
      const std::set<uint32_t> colours = cellColours(readable, column, row);
      if (sample(column, row, legendRow)) {
        EXPECT_EQ(colours, cellColours(designed, column, row)) << "sample " << column << "," << row;
        continue;
      }
      std::set<uint32_t> ink = colours;
      ink.erase(black);
      if (ink.empty()) continue;
      ++inked;
      ASSERT_EQ(ink.size(), 1u) << "cell " << column << "," << row;
      EXPECT_GE(contrastRatio(*ink.begin(), black), readableContrast)
          << "cell " << column << "," << row << ": " << hex(*ink.begin());
    }
  EXPECT_GT(inked, 50);
}

bool noSamples(int, int, int) { return false; }

// Below the legend's heading, the sample columns of terrain and of nebulae
// (with the star symbols, which are white either way).
bool legendSample(int column, int row, int legendRow) {
  return legendRow > 0 && row > legendRow && column >= 9 && column < 25;
}

int legendRowOfPage() {
  for (int row = 1; row <= textRows; ++row)
    if (readRow(row) == " LEGEND") return row;
  return 0;
}

void fillTerrainClasses() {
  resetStaticTables();
  for (int slot = 0; slot < 19; ++slot)
    terrainClasses[size_t(slot)] =
        Glyph(uint8_t('a' + slot), uint8_t(9 * slot), uint8_t(60 - 3 * slot), uint8_t(2 * slot), "t");
}

} // namespace

// Every colour the interface names, taken from the one table that names
// them, so that a colour added there is held to the same rule.
TEST_F(ReadableText, EveryInterfaceColourReachesTheContrastAtItsHue) {
  int raised = 0;
  for (int i = 0; i < interfaceColourCount; ++i) {
    const InterfaceColourRole& role = interfaceColourRoles[i];
    ASSERT_NE(role.name, nullptr) << "entry " << i << " of the table is missing";
    SCOPED_TRACE(role.name);
    const auto colour = static_cast<InterfaceColour>(i);
    setReadableText(false);
    EXPECT_EQ(interfaceColour(colour), role.designed);
    setReadableText(true);
    const uint32_t shown = interfaceColour(colour);
    EXPECT_GE(contrastRatio(shown, role.background), readableContrast) << hex(shown);
    EXPECT_TRUE(sameHue(shown, role.designed)) << hex(shown) << " from " << hex(role.designed);
    EXPECT_EQ(shown >> 24, role.designed >> 24);
    raised += shown != role.designed;
  }
  EXPECT_GE(raised, 10); // most of the designed colours are too dark to read
}

// The log's fade stays: newer lines brighter, the oldest still readable.
TEST_F(ReadableText, MessageLogKeepsItsFadeAboveTheContrast) {
  for (int count : {1, 2, 5, 10, 20}) {
    SCOPED_TRACE("count " + std::to_string(count));
    setReadableText(true);
    uint32_t newer = 0xFFFFFFFFu;
    for (int i = 1; i <= count; ++i) {
      const double w = double(count - i) / count;
      const uint32_t grey = messageGrey(w);
      EXPECT_TRUE(sameHue(grey, 0xFF808080u)) << hex(grey);
      EXPECT_GE(contrastRatio(grey, black), readableContrast) << hex(grey);
      if (count > 1) {
        EXPECT_LT(grey, newer) << "line " << i;
      }
      newer = grey;
    }
    setReadableText(false);
    EXPECT_EQ(messageGrey(0.5), 0xFF505050u); // 80, as designed
  }
}

TEST_F(ReadableText, HelpScreensRaiseTheirTextsAndKeepTheSamples) {
  const int8_t levels[] = {GalaxyMap, Interstellar, SolarSystem, Orbit, Planet, Surface, Special};
  openHeadlessWindow();
  fillTerrainClasses();
  for (int8_t level : levels) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::vector<uint32_t> pages[2];
    int legendRow = 0;
    for (bool on : {false, true}) {
      setReadableText(on);
      clearPage();
      setTextColour(interfaceColour(ReadoutText)); // as a game frame leaves it
      drawHelpScreen(level);
      pages[on] = pagePixels();
      legendRow = legendRowOfPage();
    }
    ASSERT_GT(legendRow, 0);
    EXPECT_NE(pages[0], pages[1]);
    const bool samples = level == Interstellar || level == Planet || level == Surface;
    expectReadableCells(pages[1], pages[0], samples ? legendSample : noSamples, legendRow);
  }
}

TEST_F(ReadableText, TitleScreenRaisesEveryLine) {
  openHeadlessWindow();
  std::vector<uint32_t> pages[2];
  for (bool on : {false, true}) {
    setReadableText(on);
    postKey("x");
    showTitleScreen();
    pages[on] = pagePixels();
  }
  EXPECT_NE(pages[0], pages[1]);
  expectReadableCells(pages[1], pages[0], noSamples, 0);
}
