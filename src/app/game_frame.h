// The drawing the entry routine does itself, and the game frame's order.
#pragma once

#include <cstdint>

#include "app/game.h"
#include "base/text_buffer.h"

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
// The game clock's ticks as the Information panel's calendar, appended
// without the heap: "Epoch 1001, Span 0, Unit 0, Beat 0".
void writeCalendar(TextBuffer& out, uint64_t ticks);
