// The drawing the entry routine does itself, and the game frame's order.
#pragma once

#include "app/game.h"

void drawMarginStarfield();
void forgetMarginStarfield(); // after noise table 9 is rebuilt
void drawEdgeArrows(const Ship& craft);
void drawCraftAndMarkers(const Ship& craft); // symbol, heading "x", the "X" just left
void drawGameFrame(GameLoop& loop);
