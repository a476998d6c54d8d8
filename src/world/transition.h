// The animated blend from the view before a level change to the view after.
#pragma once

#include "world/tile.h"

using TransitionMask = float (*)(int dx, int dy);

// Owned by the main thread: a level change or a goto keeps the view it
// leaves and asks for a mask; the frame draws the blend and clears it.
struct LevelBlend {
  ViewGrid previousGrid;                   // the view just before the last level change
  TransitionMask transitionMask = nullptr; // none when no transition is asked for
};

extern LevelBlend levelBlend;

float radialMask(int dx, int dy);
float inverseRadialMask(int dx, int dy);
float noiseMask(int dx, int dy);

// Writes the picture of one transition frame into `result`.
void blendViewGrids(const ViewGrid& oldGrid, const ViewGrid& newGrid, float progress,
                    TransitionMask mask, ViewGrid& result);
ViewGrid blendViewGrids(const ViewGrid& oldGrid, const ViewGrid& newGrid, float progress,
                        TransitionMask mask);

// The main loop's view drawing, one call per frame: a change while a mask is
// set restarts the fade at 1; while it runs each frame lowers it by 0.04 and
// draws the blend of previousGrid into current at (viewLeft, viewTop);
// otherwise the plain view is drawn and the mask cleared. True when a blend
// was drawn.
bool drawTransitionFrame(float& fade, const ViewGrid& current, bool changed);
