// The title screen and every level's help page, read back from the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "noise/random.h"
#include "nav/world_state.h"
#include "page_text.h"
#include "ui/screens.h"
#include "ui/screenshot.h"
#include "world/tables.h"
#include "platform/headless/headless.h"

namespace {

// The expected colours are spelled out as 0xAARRGGBB and not read from the palette, so a changed
// colour in the interface table shows up as a failure here.
constexpr uint32_t section = 0xFF004000u, group = 0xFF643200u, legend = 0xFF606000u;
constexpr uint32_t keyName = 0xFF000080u, description = 0xFF402040u, white = 0xFFFFFFFFu;

// The column is 1-based like readCell's, and the text holds font codes, so bytes above 127 stand
// for line or block characters.
struct Piece {
  int column;
  std::string text;
  uint32_t colour;
};
using Row = std::vector<Piece>;

// The page a level's help should show, written out row by row.
struct HelpPage {
  // Index 0 is page row 1. Each helper below appends in page order, so the order of the calls is
  // the layout.
  std::vector<Row> rows;

  void blank() { rows.push_back({}); }
  void line(int column, const std::string& text, uint32_t colour) {
    rows.push_back({{column, text, colour}});
  }
  // Takes three rows. Most calls follow an entry that already ended with a blank row, which leaves
  // two blank rows above such a heading.
  void heading(int column, const std::string& text, uint32_t colour) {
    blank();
    line(column, text, colour);
    blank();
  }
  // Takes two rows, the second blank. The key stands at column 9, and only the Surface page's
  // movement keys move the description from column 25 to 17.
  void entry(const std::string& key, const std::string& text, int column = 25) {
    rows.push_back({{9, key, keyName}, {column, text, description}});
    blank();
  }
};

// Builds the page for one level. The title colour is a parameter because the screen draws that
// line in whatever text colour is current. The nebula colours matter for Interstellar only.
// Terrain samples are read from terrainClasses during this call, so the table must be filled
// before it.
HelpPage expectedHelp(int8_t level, uint32_t titleColour, const std::vector<uint32_t>& nebulae) {
  HelpPage p;
  p.blank();
  p.line(1, " Help Screen - Controls and Display", titleColour);
  p.blank();
  p.heading(1, " NAVIGATION", section);
  if (level == Surface) {
    p.entry("Arrows", "Move around", 17);
    p.entry("Ctrl+X", "Call landing craft - go to higher view level", 17);
  } else {
    p.entry("W", "Engage main thursters / accelerate");
    p.entry("S", "Use retro-thursters / decelerate");
    p.entry("A, D", "Change heading (while main thrusters are online)");
    p.entry("Arrows", "Trim position with directional auxiliary thrusters (main thrusters offline)");
    p.entry("Space", "Dead stop / Enter lower view level (when stopped)");
    p.entry("Ctrl+X", "Engage jump drive - go to higher view level");
    p.entry("F3", "Toggle auto-breaking (automatically slow down when not accelerating)");
  }
  p.heading(9, "Bookmarks", group);
  p.entry("Ctrl+1...9", "Save location");
  p.entry("1...9", "Go to location");
  if (level == Surface) {
    p.heading(1, " BUILD MODE", section);
    p.entry("B", "Switch to build mode");
  }
  p.heading(1, " GENERAL", section);
  p.entry("F10", "Save screenshot to \"shots/\" -folder");
  p.entry("p", "Get ping info");
  p.entry("F1", "Show this help screen (content depends on context)");
  p.heading(9, "Console", group);
  p.entry("t", "Open communication console (chat)");
  p.entry("Enter", "Send message");
  p.entry("Ctrl+C", "Copy text to clipboard");
  p.entry("Ctrl+V", "Paste text from clipboard");
  p.blank();
  p.blank();
  p.heading(1, " LEGEND", legend);

  if (level == Planet || level == Surface) {
    // One cell per slot, starting at column 9: slots 2 to 10 take columns 9 to 17, clear of the
    // label at column 25. The four calls together cover all 19 slots.
    auto samples = [&](const char* label, int first, int last) {
      Row row;
      for (int slot = first; slot <= last; ++slot)
        row.push_back({9 + slot - first, std::string(1, char(terrainClasses[slot].symbol)),
                       glyphColour(terrainClasses[slot])});
      row.push_back({25, label, description});
      p.rows.push_back(row);
      p.blank();
    };
    samples("Water, lava", 0, 1);
    samples("Ground and rocks", 2, 10);
    samples("Hills, mountains", 11, 13);
    samples("Vegetation", 14, 18);
  } else if (level == SolarSystem) {
    p.line(9, "Triangles on the edge of view point to suns and planets.", description);
  } else if (level == Interstellar) {
    p.rows.push_back({{9, "\xF9*\x0F", white}, {25, "Stars (solar systems)", description}});
    p.blank();
    Row blocks;
    // Eight colours give solid blocks in columns 9 to 16, each a piece of its own because a piece
    // has a single colour.
    for (size_t i = 0; i < nebulae.size(); ++i) blocks.push_back({9 + int(i), "\xDB", nebulae[i]});
    blocks.push_back({25, "Nebulae", description});
    p.rows.push_back(blocks);
    p.blank();
  } else if (level == GalaxyMap) {
    p.rows.push_back({{9, "\xF9*", white}, {25, "The Galaxy", description}});
    p.blank();
  }
  // Orbit and Special match no branch above, so their page ends at the LEGEND heading and
  // everything below it has to be blank.
  return p;
}

// Compares the whole page, row by row: text, then the colour of every visible cell.
void expectPage(const std::vector<Row>& rows) {
  // Rows beyond the page would never be reached by the loop, so a description that is too long
  // must fail here instead of passing unnoticed.
  ASSERT_LE(rows.size(), size_t(textRows));
  for (int r = 1; r <= textRows; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    std::string want(textColumns, ' ');
    const Row none;
    // Rows past the end of the description compare as empty, so stray text under the expected page
    // is caught too.
    const Row& row = r <= int(rows.size()) ? rows[size_t(r - 1)] : none;
    for (const Piece& piece : row) want.replace(size_t(piece.column - 1), piece.text.size(), piece.text);
    // Trims the way readRow does. On a blank row the search gives npos, adding 1 wraps to 0, and
    // the whole string is erased.
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(readRow(r), want);
    // Spaces are skipped because readCell reports colour 0 for a blank cell, whatever colour was
    // set when it was printed.
    for (const Piece& piece : row)
      for (size_t i = 0; i < piece.text.size(); ++i)
        if (piece.text[i] != ' ') {
          EXPECT_EQ(readCell(piece.column + int(i), r).colour, piece.colour)
              << "column " << piece.column + int(i);
        }
  }
}

// Slots with letters and colours of their own, so each sample is told apart.
void fillTerrainClasses() {
  resetStaticTables();
  // The last slot, 18, gets the letter 's' and the values 200, 110 and 55, so nothing overflows a
  // byte. No slot comes out black, which readCell would take for background.
  for (int slot = 0; slot < 19; ++slot)
    terrainClasses[size_t(slot)] =
        Glyph(uint8_t('a' + slot), uint8_t(20 + 10 * slot), uint8_t(200 - 5 * slot), uint8_t(3 * slot + 1), "t");
}

// Repeats the draws the help screen is expected to make: seed 4, then eight numbers from 1 to
// 0xFFFFFF, which leave the top byte 0. It moves the shared sequence, so callers reseed afterwards
// if the position matters.
std::vector<uint32_t> nebulaColours() {
  reseedRandom(4.0);
  std::vector<uint32_t> colours;
  for (int i = 0; i < 8; ++i) colours.push_back(uint32_t(randomInt(1, 16777215)));
  return colours;
}

TEST(HelpScreen, ShowsEachLevelsSectionsColoursAndLegend) {
  const int8_t levels[] = {GalaxyMap, Interstellar, SolarSystem, Orbit, Planet, Surface, Special};
  for (int8_t level : levels) {
    SCOPED_TRACE("level " + std::to_string(level));
    openHeadlessWindow();
    fillTerrainClasses();
    std::vector<uint32_t> nebulae = nebulaColours();
    reseedRandom(77); // the page must not depend on where the sequence stood
    clearPage();
    // A colour that no other part of the expected page uses, so a title drawn in a fixed interface
    // colour would fail.
    setTextColour(0xFF502828u);
    drawHelpScreen(level);
    expectPage(expectedHelp(level, 0xFF502828u, nebulae).rows);
  }
}

// The tests of the help text only need some hand-over to be set; its path argument is ignored.
std::string downloaded(const std::string&) { return "downloaded"; }

// The browser hands every shot on as a download: its help must not send
// the player to a shots folder there is no way to open.
TEST(HelpScreen, TheF10LineSaysShotsAreDownloadedWhereTheyAreHandedOn) {
  // Draws a fresh page on each call, so a hand-over set between two calls shows in the second. The
  // description starts at column 25, hence substr(24).
  const auto f10Line = [] {
    openHeadlessWindow();
    clearPage();
    drawHelpScreen(Interstellar);
    for (int r = 1; r <= textRows; ++r)
      if (readRow(r).rfind("        F10", 0) == 0) return readRow(r).substr(24);
    return std::string("no F10 line");
  };
  EXPECT_EQ(f10Line(), "Save screenshot to \"shots/\" -folder");
  setShotHandOver(downloaded);
  EXPECT_EQ(f10Line(), "Download screenshot as a PNG file");
  // The hand-over outlives the window, so it is cleared for the tests that follow.
  setShotHandOver(nullptr);
}

// Orbit has nothing under its legend heading, so that heading's colour is the last one set. The
// second page is drawn without setting a colour and its title must come out in it. Column 2 is
// checked because the title begins with a space.
TEST(HelpScreen, TitleLineKeepsTheColourLeftByTheLastPage) {
  openHeadlessWindow();
  clearPage();
  setTextColour(0xFF502828u);
  drawHelpScreen(Orbit);
  clearPage();
  drawHelpScreen(Orbit);
  EXPECT_EQ(readCell(2, 2).code, 'H');
  EXPECT_EQ(readCell(2, 2).colour, legend);
}

TEST(HelpScreen, NebulaBlocksShowTheSameEightColoursEveryTime) {
  openHeadlessWindow();
  std::vector<std::vector<uint32_t>> seen;
  // Two different seeds, each followed by an extra draw, put the shared sequence at unrelated
  // positions before the page is drawn.
  for (double seed : {1.0, 123.0}) {
    reseedRandom(seed);
    uniformRandom();
    clearPage();
    drawHelpScreen(Interstellar);
    int row = 1;
    while (row <= textRows && readRow(row).find("Nebulae") == std::string::npos) ++row;
    // The search stops at textRows + 1 when no row has the label.
    ASSERT_LE(row, textRows);
    std::vector<uint32_t> colours;
    for (int column = 9; column < 17; ++column) {
      EXPECT_EQ(readCell(column, row).code, 219);
      colours.push_back(readCell(column, row).colour);
    }
    seen.push_back(colours);
  }
  EXPECT_EQ(seen[0], seen[1]);
  // Guards against eight copies of one colour, which would also be the same every time.
  EXPECT_NE(seen[0][0], seen[0][1]);
  for (uint32_t colour : seen[0]) EXPECT_EQ(colour >> 24, 0u); // alpha stays 0, as drawn
}

// Title screen ---------------------------------------------------------------

struct TitleLine {
  int row;
  std::string text;
  uint32_t colour;
};

const TitleLine titleLines[] = {
    {11, "Drifter Solo Release", 0xFF0000FFu},
    {13, "Version 0.4.6", 0xFF0000FFu},
    {20, "This is a single-player version of Quorvane, a procedural space exploration game.",
     0xFF808080u},
    {23, "This program is an early alpha version, designed to be a sneak-peak of things to come.",
     0xFF808080u},
    {25, "'DSR' is very limited, it doesn't have the advanced features of the main game and you",
     0xFF808080u},
    {27, "can only travel and explore the incomplete and buggy universe.", 0xFF808080u},
    {30, "Please do NOT judge Quorvane based on this version.", 0xFFFF0000u},
    {33, "Happy testing!", 0xFF80FF00u},
};

// Gives a 1-based column. A blank row gives 0, which is no column, because npos becomes -1 before
// the 1 is added.
int firstColumn(const std::string& row) { return int(row.find_first_not_of(' ')) + 1; }

TEST(TitleScreen, CentresEveryLineInItsColour) {
  openHeadlessWindow();
  // The key is queued beforehand, so the screen returns after its first frame and leaves that
  // frame on the page to be read.
  postKey("x");
  showTitleScreen();

  EXPECT_EQ(firstColumn(readRow(11)), 54);
  EXPECT_EQ(firstColumn(readRow(13)), 57);
  for (const TitleLine& line : titleLines) {
    SCOPED_TRACE(line.text);
    std::string row = readRow(line.row);
    // A text of 20 characters on 128 columns gets 108 / 2 - 1 = 53 spaces and starts at column 54.
    // With 13 characters the odd spare column is rounded away: 115 / 2 is 57, so it starts at
    // column 57.
    EXPECT_EQ(row, std::string(size_t(textColumns - int(line.text.size())) / 2 - 1, ' ') + line.text);
    EXPECT_EQ(readCell(firstColumn(row), line.row).colour, line.colour);
  }

  // The banner: four blue rows of line art inside the centred 52 columns.
  for (int r = 7; r <= 10; ++r) {
    SCOPED_TRACE("banner row " + std::to_string(r));
    std::string row = readRow(r);
    ASSERT_FALSE(row.empty());
    // 52 centred columns run from (128 - 52) / 2 = 38 to 89. The row has its trailing blanks
    // removed, so its size is its last inked column.
    EXPECT_GE(firstColumn(row), 38);
    EXPECT_LE(row.size(), 89u);
    // An unreadable cell comes back as '?', which is not in this set, so it fails here as well.
    EXPECT_EQ(row.find_first_not_of(" |\\/-_"), std::string::npos);
    for (int c = firstColumn(row); c <= int(row.size()); ++c)
      if (row[size_t(c - 1)] != ' ') {
        EXPECT_EQ(readCell(c, r).colour, 0xFF0000FFu);
      }
  }

  // The notice on the second-to-last row, centred, in very dark grey.
  std::string notice = readRow(95);
  ASSERT_FALSE(notice.empty());
  int start = firstColumn(notice);
  // The notice's own length is the row without its start - 1 leading spaces, and the start column
  // follows from it by the same centring as above.
  EXPECT_EQ(start, (textColumns - int(notice.size() - size_t(start - 1))) / 2);
  EXPECT_EQ(readCell(start, 95).colour, 0xFF181818u);

  for (int r = 1; r <= textRows; ++r) {
    // These are the rows checked above; a line added to titleLines needs its row here too.
    bool used = (r >= 7 && r <= 11) || r == 13 || r == 20 || r == 23 || r == 25 || r == 27 ||
                r == 30 || r == 33 || r == 95;
    if (!used) {
      EXPECT_EQ(readRow(r), "") << "row " << r;
    }
  }
}

TEST(TitleScreen, AnyKeyEndsItAndIsConsumed) {
  const std::string keys[] = {"a", "\x1b", " ", extendedKey(KeyF1), extendedKey(KeyWindowClose)};
  for (const std::string& key : keys) {
    SCOPED_TRACE(int(static_cast<unsigned char>(key[0])));
    openHeadlessWindow();
    double before = programClock();
    postKey(key);
    showTitleScreen();
    EXPECT_TRUE(platform.keyBuffer.empty());
    EXPECT_NEAR(programClock() - before, 0.1, 1e-6); // one frame and its sleep
  }
}

// A backend whose third sleep posts a key, to see the screen wait for one.
int sleepsBeforeKey = 0;
// Stands in for the headless sleep, so it has to advance the fake clock itself. The counter passes
// 0 once, so a single key is posted however many sleeps follow.
void sleepThenKey(int milliseconds) {
  platform.fakeNow += milliseconds / 1000.0;
  if (--sleepsBeforeKey == 0) postKey("k");
}

TEST(TitleScreen, RedrawsOnAlternatePagesUntilAKeyArrives) {
  static PlatformBackend waiting = headlessBackend();
  waiting.sleep = sleepThenKey;
  // Opened by hand because openHeadlessWindow would install the plain headless backend again.
  usePlatform(waiting);
  std::string error;
  ASSERT_TRUE(openWindow("t", error)) << error;
  // Set after the window is open, so only the title screen's sleeps are counted. From 3, the third
  // sleep posts the key, and three frames of 0.1 s make the 0.3 expected below.
  sleepsBeforeKey = 3;
  double before = programClock();
  showTitleScreen();
  EXPECT_NEAR(programClock() - before, 0.3, 1e-6);
  for (int page : {0, 1}) {
    // readRow reads the work page, so switching it by hand shows that both pages received the text
    // and not just the last one drawn.
    platform.workPage = page;
    EXPECT_EQ(readRow(13), std::string(56, ' ') + "Version 0.4.6") << "page " << page;
  }
  EXPECT_TRUE(platform.keyBuffer.empty());
  usePlatform(headlessBackend());
}

} // namespace
