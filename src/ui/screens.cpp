// The title screen shown once at start-up and the help page of each level.
#include "ui/screens.h"

#include <string>

#include "platform/platform.h"
#include "noise/random.h"
#include "nav/world_state.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screenshot.h"
#include "world/tables.h"

namespace {

// Title screen ---------------------------------------------------------------

// Every row the same length, so the rows centre into one block.
constexpr const char* titleBanner[4] = {
    " ___         ___   ___          ___         ___ ",
    "|   | |   | |   | |   \\ \\    / |   | |\\  | |    ",
    "| \\ | |   | |   | |___/  \\  /  |___| | \\ | |--- ",
    "|__\\| |___| |___| |   \\   \\/   |   | |  \\| |___ ",
};

// Drawn at row 95, far below the other lines, in the dark grey 24, 24, 24.
constexpr const char* titleNotice = "Press any key to begin your journey";

// A line in a colour of its own, given as printCentred takes it.
void centred(const char* text, int row, InterfaceColour role) {
  const uint32_t c = interfaceColour(role);
  printCentred(text, row, int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
}

void drawTitlePage() {
  setTextColour(interfaceColour(TitleBanner));
  for (int i = 0; i < 4; ++i) printCentred(titleBanner[i], 7 + i, -1, -1, -1);
  printCentred("Drifter Solo Release", 11, -1, -1, -1);
  printCentred("Version 0.4.6", 13, -1, -1, -1);
  centred(titleNotice, 95, TitleNotice);

  setTextColour(interfaceColour(TitleText));
  printCentred("This is a single-player version of Quorvane, a procedural space exploration game.",
               20, -1, -1, -1);
  printCentred(
      "This program is an early alpha version, designed to be a sneak-peak of things to come.",
      23, -1, -1, -1);
  printCentred(
      "'DSR' is very limited, it doesn't have the advanced features of the main game and you",
      25, -1, -1, -1);
  printCentred("can only travel and explore the incomplete and buggy universe.", 27, -1, -1, -1);
  centred("Please do NOT judge Quorvane based on this version.", 30, TitleWarning);
  centred("Happy testing!", 33, TitleGreeting);
}

// Help screen ----------------------------------------------------------------

void blank() { printText("", true); }

// A key name and its description, then the blank line that follows every entry.
void entry(const char* key, const char* description) {
  setTextColour(interfaceColour(HelpKey));
  printText(key, false);
  setTextColour(interfaceColour(HelpDescription));
  printText(description, true);
  blank();
}

void heading(InterfaceColour role, const char* text) {
  setTextColour(interfaceColour(role));
  blank();
  printText(text, true);
  blank();
}

void printNavigation(int8_t level) {
  heading(HelpSection, " NAVIGATION");
  if (level == Surface) {
    entry("\tArrows\t", "Move around");
    entry("\tCtrl+X\t", "Call landing craft - go to higher view level");
  } else {
    entry("\tW     \t\t", "Engage main thursters / accelerate");
    entry("\tS     \t\t", "Use retro-thursters / decelerate");
    entry("\tA, D  \t\t", "Change heading (while main thrusters are online)");
    entry("\tArrows\t\t",
          "Trim position with directional auxiliary thrusters (main thrusters offline)");
    entry("\tSpace \t\t", "Dead stop / Enter lower view level (when stopped)");
    entry("\tCtrl+X\t\t", "Engage jump drive - go to higher view level");
    entry("\tF3    \t\t", "Toggle auto-breaking (automatically slow down when not accelerating)");
  }
  heading(HelpGroup, "\tBookmarks");
  entry("\tCtrl+1...9\t", "Save location");
  entry("\t1...9     \t", "Go to location");
  if (level == Surface) {
    heading(HelpSection, " BUILD MODE");
    entry("\tB\t\t", "Switch to build mode");
  }
}

void printGeneral() {
  heading(HelpSection, " GENERAL");
  // Where no shots folder can be opened (the browser), F10 downloads.
  entry("\tF10\t\t",
        shotsHandedOn() ? "Download screenshot as a PNG file" : "Save screenshot to \"shots/\" -folder");
  entry("\tp\t\t", "Get ping info");
  entry("\tF1\t\t", "Show this help screen (content depends on context)");
  heading(HelpGroup, "\tConsole");
  entry("\tt\t\t", "Open communication console (chat)");
  entry("\tEnter\t\t", "Send message");
  entry("\tCtrl+C\t\t", "Copy text to clipboard");
  entry("\tCtrl+V\t\t", "Paste text from clipboard");
  blank(); // three blank lines in all before the legend
  blank();
}

// A label and, on its own row from x 64, samples of terrain-class slots first..last.
void terrainLabel(const char* label, int first, int last) {
  // Read before the label is printed, since ending that line moves the cursor on and the samples
  // would land beside the wrong label.
  int row = cursorRow();
  printText(std::string("\t\t\t") + label, true);
  blank();
  // Text rows count from 1 and pixels from 0, hence row - 1. Slots 11..13 on row 40 go to x 64, 72
  // and 80 at y 312. Each sample carries its own colour, so the labels' text colour is not
  // involved.
  for (int slot = first; slot <= last; ++slot)
    drawGlyph(terrainClasses[static_cast<size_t>(slot)], 64 + 8LL * (slot - first),
              8LL * (row - 1));
}

void printInterstellarLegend() {
  setTextColour(interfaceColour(HelpSymbols));
  printText("\t\xF9*\x0F\t\t", false);
  setTextColour(interfaceColour(HelpDescription));
  printText("Stars (solar systems)", true);
  blank();
  printText("\t", false);
  // The reseed makes the eight nebula samples the same every time; the draws
  // that follow it (a screenshot name, for one) are fixed by it too.
  reseedRandom(4.0);
  for (int i = 0; i < 8; ++i) {
    setTextColour(static_cast<uint32_t>(randomInt(1, 16777215)));
    printText("\xDB", false);
  }
  setTextColour(interfaceColour(HelpDescription));
  printText("\tNebulae", true);
  blank();
}

void printLegend(int8_t level) {
  heading(HelpLegend, " LEGEND");
  switch (level) {
  case Planet:
  case Surface:
    setTextColour(interfaceColour(HelpDescription));
    terrainLabel("Water, lava", 0, 1);
    terrainLabel("Ground and rocks", 2, 10);
    terrainLabel("Hills, mountains", 11, 13);
    terrainLabel("Vegetation", 14, 18);
    break;
  case SolarSystem:
    setTextColour(interfaceColour(HelpDescription));
    printText("\tTriangles on the edge of view point to suns and planets.", true);
    break;
  case Interstellar:
    printInterstellarLegend();
    break;
  case GalaxyMap:
    setTextColour(interfaceColour(HelpSymbols));
    printText("\t\xF9*\t\t", false);
    setTextColour(interfaceColour(HelpDescription));
    printText("The Galaxy", true);
    blank();
    break;
  default: // Orbit, Special: the heading alone
    break;
  }
}

} // namespace

void showTitleScreen() {
  int page = 0;
  for (;;) {
    selectPages(page, 1 - page);
    clearPage();
    drawTitlePage();
    pauseMs(100);
    page = 1 - page;
    if (!nextKey().empty() || endSignalled()) return;
  }
}

// Neither clears the page nor places the cursor or sets a colour for its first line: all three are
// as the caller left them.
void drawHelpScreen(int8_t level) {
  blank();
  printText(" Help Screen - Controls and Display", true);
  blank();
  printNavigation(level);
  printGeneral();
  printLegend(level);
}
