// The one-line chat console and its commands.
#pragma once

#include <string>
#include <vector>

#include "world/tile.h"

struct FrameInput;
struct Ship;

// Backspace repeat of the line editor, kept between frames.
struct LineEditor {
  double repeatDelay = 0.5; // seconds before the next erase may happen
  int repeatCount = 0;
  double lastErase = 0; // program clock of the last erased character
  bool backspaceWasHeld = false; // at the last call: a press is a change to held
};

// A shortcut that has acted waits half a second, or until a new key comes,
// before it acts again while held; the frames go on meanwhile.
struct ShortcutGate {
  double closedUntil = 0; // program clock
};
constexpr double shortcutPause = 0.5;

// The console between frames.
struct Console {
  bool open = false;
  std::string line; // survives closing the console
  LineEditor editor;
  ShortcutGate pasteGate, copyGate;
  bool pasting = false; // a paste asked for and not yet in
  // Keys taken while pasting, to follow the pasted text in order; "" marks
  // a Ctrl+C, which then copies the line as it stands at that point.
  std::vector<std::string> heldBack;
};

extern Console console;

// Characters the line holds; typed or pasted text beyond is dropped, since
// every frame draws the whole line.
constexpr size_t consoleLineLimit = 4096;

void resetConsole(); // closed, empty line, repeat state as at start-up
// "PING: " and the round trip in milliseconds, which this edition never measures.
std::string pingAnswer();
std::string editLine(LineEditor& editor, const std::string& prompt, int x, int y,
                     const std::string& line, const FrameInput& input, const std::string& mask);
void consoleStep(Console& console, const FrameInput& input, Ship& craft, ViewGrid& view);
// Whether a held shortcut may act now; if so, the gate closes behind it.
bool passGate(ShortcutGate& gate, const FrameInput& input, double now);
// The message of a paste whose owner never answered.
std::string pasteGaveUpText();
void keySleep(int milliseconds);
