// The one-line chat console and its commands.
#pragma once

#include <string>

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

// The console between frames.
struct Console {
  bool open = false;
  std::string line; // survives closing the console
  LineEditor editor;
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
void keySleep(int milliseconds);
