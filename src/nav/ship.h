// The craft's flight model and the keys of the navigation step.
#pragma once

#include "nav/craft.h"
#include "world/tile.h"

// Direction bits of the arrows: Left 1, Down 2, Right 4, Up 8.
// The values as the game has always used them; 1.570796326794897 is not
// quite the double nearest pi/2, and headings compare against it.
constexpr double headingTable[16] = {
    0,                  3.141592653589793, 4.71238898038469, 3.926990816987241,
    0,                  0,                 5.497787143782138, 4.71238898038469,
    1.570796326794897,  2.356194490192345, 0,                 3.141592653589793,
    0.7853981633974483, 1.570796326794897, 0,                 0,
};

struct FrameInput;
struct NavEvents;

// One step of the craft's keys, thrust, turn and level rules; what the layers
// above must carry out is added to `events`.
void navigationStep(Ship& ship, ViewGrid& grid, double dt, const FrameInput& input,
                    NavEvents& events);
// Motion after drawing; the exhaust trail goes into `events`.
void moveShip(Ship& ship, double dt, NavEvents& events);
