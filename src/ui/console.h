// The one-line chat console and its commands.
#pragma once

#include <string>

#include "world/tile.h"

struct Ship;

extern bool consoleOpen;

void resetConsole(); // closed, repeat state as at start-up
std::string editLine(const std::string& prompt, int x, int y, const std::string& line,
                     const std::string& key, const std::string& mask);
void consoleStep(std::string& line, const std::string& key, Ship& craft, ViewGrid& view);
void keySleep(int milliseconds);
