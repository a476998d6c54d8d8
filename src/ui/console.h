// The one-line chat console and its commands.
#pragma once

#include <string>

#include "world/tile.h"

struct FrameInput;
struct Ship;

extern bool consoleOpen;

// Characters the line holds; typed or pasted text beyond is dropped, since
// every frame draws the whole line.
constexpr size_t consoleLineLimit = 4096;

void resetConsole(); // closed, repeat state as at start-up
std::string editLine(const std::string& prompt, int x, int y, const std::string& line,
                     const FrameInput& input, const std::string& mask);
void consoleStep(std::string& line, const FrameInput& input, Ship& craft, ViewGrid& view);
void keySleep(int milliseconds);
