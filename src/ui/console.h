// The one-line chat console and its commands.
#pragma once

#include <string>

#include "world/tile.h"

struct FrameInput;
struct Ship;

extern bool consoleOpen;

void resetConsole(); // closed, repeat state as at start-up
std::string editLine(const std::string& prompt, int x, int y, const std::string& line,
                     const FrameInput& input, const std::string& mask);
void consoleStep(std::string& line, const FrameInput& input, Ship& craft, ViewGrid& view);
void keySleep(int milliseconds);
