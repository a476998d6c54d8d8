// The title screen and the help screen of each level.
#pragma once

#include <cstdint>

void showTitleScreen();
void drawHelpScreen(int8_t level);
