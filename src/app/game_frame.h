// The drawing the entry routine does itself, and the game frame's order.
#pragma once

#include "app/game.h"

struct FrameInput;
struct NavEvents;

void drawMarginStarfield();
void forgetMarginStarfield(); // after the margin noise table is rebuilt
void drawEdgeArrows(const Ship& craft);
void drawCraftAndMarkers(const Ship& craft); // symbol, heading "x", the "X" just left
// Navigation only reports what happened; the message log, the console and the
// effects sit above it and are told here, in the order it reported.
void carryOutNavEvents(const NavEvents& events);
void drawGameFrame(GameLoop& loop, FrameInput& input); // may take the input's key
