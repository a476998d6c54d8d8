// The craft's record and the navigation flags beside it: what every part of
// the navigation reads and the level changes reset.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/timers.h"

// Character codes of the craft as each level shows it.
constexpr int craftInFlight = 234;
constexpr int landingCraft = 227;
constexpr int pilotOnFoot = '@';

struct Ship {
  double x = 0, y = 0;
  double heading = 0; // radians, [0, 2pi); 0 east, pi/2 north
  double speed = 0;   // cells per second
  int32_t cellX = 0, cellY = 0;
  int32_t markerX = -100, markerY = -100; // the object just left; -100 none
  int32_t thrusting = 0;
  int32_t strafeDirection = 0;
  std::string symbol = std::string(1, char(craftInFlight));

  Ship() = default;
  Ship(double x, double y, float heading) : x(x), y(y), heading(heading) {}
};

// Off a cell's centre on either axis: the craft is on its way between cells.
inline bool betweenCentres(const Ship& ship) {
  return ship.x != std::nearbyint(ship.x) || ship.y != std::nearbyint(ship.y);
}

// Owned by the main thread: the navigation step, the level changes and the
// goto change it; the frame reads it.
struct NavigationFlags {
  bool thrustersOnline = false;
  bool autoBrake = false;
  bool buildMode = false;
  bool timerCreated = false;
  IntervalTimer actionTimer;
};

extern NavigationFlags navigation;

void resetNavigation();
