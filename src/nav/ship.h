// The craft: its record, the flight model and the keys of the navigation step.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/timers.h"
#include "world/tile.h"

struct Ship {
  double x = 0, y = 0;
  double heading = 0; // radians, [0, 2pi); 0 east, pi/2 north
  double speed = 0;   // cells per second
  int32_t cellX = 0, cellY = 0;
  int32_t markerX = -100, markerY = -100; // the object just left; -100 none
  int32_t thrusting = 0;
  int32_t strafeDirection = 0;
  std::string symbol = std::string(1, char(234));

  Ship() = default;
  Ship(double x, double y, float heading) : x(x), y(y), heading(heading) {}
};

// Off a cell's centre on either axis: the craft is on its way between cells.
inline bool betweenCentres(const Ship& ship) {
  return ship.x != std::nearbyint(ship.x) || ship.y != std::nearbyint(ship.y);
}

// Direction bits of the arrows: Left 1, Down 2, Right 4, Up 8.
// The values as the game has always used them; 1.570796326794897 is not
// quite the double nearest pi/2, and headings compare against it.
constexpr double headingTable[16] = {
    0,                  3.141592653589793, 4.71238898038469, 3.926990816987241,
    0,                  0,                 5.497787143782138, 4.71238898038469,
    1.570796326794897,  2.356194490192345, 0,                 3.141592653589793,
    0.7853981633974483, 1.570796326794897, 0,                 0,
};

struct NavigationFlags {
  bool thrustersOnline = false;
  bool autoBrake = false;
  bool buildMode = false;
  bool timerCreated = false;
  IntervalTimer actionTimer;
};

extern NavigationFlags navigation;

void resetNavigation();
struct FrameInput;
struct NavEvents;

// One step of the craft's keys, thrust, turn and level rules; what the layers
// above must carry out is added to `events`.
void navigationStep(Ship& ship, ViewGrid& grid, double dt, const FrameInput& input,
                    NavEvents& events);
// Motion after drawing; the exhaust trail goes into `events`.
void moveShip(Ship& ship, double dt, NavEvents& events);
