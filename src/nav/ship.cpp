// The craft's flight model, the order of the navigation step and its keys.
#include "nav/ship.h"

#include <cmath>
#include <numbers>

#include "platform/platform.h"
#include "base/rounding.h"
#include "noise/random.h"
#include "nav/build.h"
#include "nav/events.h"
#include "nav/foresight.h"
#include "nav/levels.h"
#include "nav/location.h"
#include "nav/world_state.h"

namespace {

// Turns held keys into the craft's speed, heading and level changes, one step at a time.
// navigationStep settles thrust, turn, blocked cells, level edges and action keys in that order;
// moveShip then advances the position from the speed and direction left behind. The steps share
// the globals navigation and worldState, and whatever other layers must carry out is written into
// the events record.
constexpr double twoPi = 2 * std::numbers::pi;

// floor rather than truncation brings negative headings into range too: -0.1 gives floor -1, so 2
// pi is added and 6.18 comes back.
double wrapHeading(double h) { return h - std::floor(h / twoPi) * twoPi; }

// Thrust while the main thrusters are engaged; returns the thrust flag.
int thrustOnline(Ship& ship, double dt, const FrameInput& input) {
  // Space brakes four times as hard as S. Landing on whole coordinates at speed 0 lets actionKeys
  // go down a level in the same step.
  if (input.held(KeySpace)) {
    ship.speed -= 80 * dt;
    if (ship.speed < 0.01) {
      ship.speed = 0;
      ship.x = std::nearbyint(ship.x);
      ship.y = std::nearbyint(ship.y);
    }
  }
  // Returning here skips the cut-off below, so a craft speeding up from under 0.15 keeps its
  // thrusters engaged.
  if (input.held(KeyW)) {
    ship.speed += 20 * dt;
    return 1;
  }
  if (input.held(KeyS) || navigation.autoBrake) ship.speed -= 20 * dt;
  // Also catches a speed braked below zero. From the next step thrustOffline has control.
  if (ship.speed < 0.15) {
    ship.speed = 0;
    navigation.thrustersOnline = false;
  }
  return 0;
}

// Thrust with the main thrusters offline: trim on the arrows, W engages.
int thrustOffline(Ship& ship, const FrameInput& input) {
  int thrust = 0;
  // Trim speed is not kept between steps: the craft stops as soon as no arrow is held.
  ship.speed = 0;
  const double trimSpeed = navigation.buildMode ? 3 : 15;
  static constexpr struct {
    int key, bit;
  } arrows[] = {{KeyUp, 8}, {KeyDown, 2}, {KeyLeft, 1}, {KeyRight, 4}};
  int bits = 0;
  for (const auto& arrow : arrows) {
    if (!input.held(arrow.key)) continue;
    // The sum indexes headingTable: Up 8 + Right 4 = 12 gives 0.785, a 45 degree diagonal.
    bits += arrow.bit;
    ship.speed = trimSpeed;
    thrust = 1;
  }
  // With Shift the arrows move the craft sideways: moveShip follows these bits and the heading
  // stays as it was.
  if (input.held(KeyLeftShift) || input.held(KeyRightShift)) ship.strafeDirection = bits;
  if (bits != 0 && ship.strafeDirection == 0) ship.heading = headingTable[bits];
  if (input.held(KeyW) && isFlightLevel(worldState.level)) {
    navigation.thrustersOnline = true;
    ship.speed = 15;
    thrust = 1;
  }
  return thrust;
}

void turn(Ship& ship, double dt, const FrameInput& input) {
  const bool left = input.held(KeyA), right = input.held(KeyD);
  if (left) ship.heading = wrapHeading(ship.heading + std::numbers::pi * dt);
  if (right) ship.heading = wrapHeading(ship.heading - std::numbers::pi * dt);
  if (left || right) return;
  // A heading just past a multiple of 45 degrees falls back onto it.
  constexpr double eighth = std::numbers::pi / 4;
  // The remainder is measured upwards only: 0.9 is 0.115 past 0.785 and snaps back, while 0.7
  // stays.
  double past = ship.heading - std::floor(ship.heading / eighth) * eighth;
  if (past < 0.2) ship.heading = double(roundInt64(ship.heading / eighth)) * eighth;
}

// A landing area's solid cells stop the craft.
void solidCellRule(Ship& ship) {
  if (worldState.level == Surface && betweenCentres(ship)) {
    const Tile* cell = surfaceCell(roundInt64(ship.x), roundInt64(ship.y));
    if (cell && (cell->flags & tileSolid)) {
      // cellX and cellY are updated only after this test, so they still name the cell stored
      // before the craft reached the solid one.
      ship.x = ship.cellX;
      ship.y = ship.cellY;
      ship.speed = 0;
    }
  }
  ship.cellX = roundInt(ship.x);
  ship.cellY = roundInt(ship.y);
}

// The action keys, run only while the action timer is ready.
void actionKeys(Ship& ship, ViewGrid& grid, const FrameInput& input, NavEvents& events) {
  IntervalTimer& timer = navigation.actionTimer;
  const int32_t cx = roundInt(ship.x), cy = roundInt(ship.y);
  if (input.held(KeyK)) events.ring = RingEmit{ship.x + 5, ship.y, 0, 8, 1.0f};
  if (input.held(KeyM) && isFlightLevel(worldState.level)) {
    events.mover = MoverLaunch{ship.x, ship.y, float(ship.heading), float(ship.speed + 20), 5.0f,
                               randomWord()};
    restartTimer(timer);
  }
  if (input.held(KeyT)) {
    events.openConsole = true;
    return;
  }
  if (input.held(KeyB) && worldState.level == Surface) {
    navigation.buildMode = !navigation.buildMode;
    restartTimer(timer);
  }
  if (input.held(KeyF3)) {
    navigation.autoBrake = !navigation.autoBrake;
    restartTimer(timer);
  }
  if (input.held(KeyP)) {
    events.ping = true;
    restartTimer(timer);
  }
  if (navigation.buildMode) buildKeys(ship, grid, cx, cy, input);
  if (input.held(KeyN) && input.held(KeyB) && worldState.level == Surface) scatterWalls(grid);
  if (input.held(KeySpace)) {
    // Thrust has already run in this step, so speed is current. While still braking, Space only
    // restarts the timer.
    if (ship.speed == 0) goDown(ship, grid, cx, cy, events);
    restartTimer(timer);
  }
  if (input.held(KeyCtrl) && input.held(KeyX)) {
    goUp(ship, grid, events);
    restartTimer(timer);
  }
  // A Space or Ctrl+X of this step may have moved the craft to another
  // level; a bookmark names where it is now.
  if (!navigation.buildMode) bookmarkKeys(roundInt(ship.x), roundInt(ship.y), input, events);
}

} // namespace

void navigationStep(Ship& ship, ViewGrid& grid, double dt, const FrameInput& input,
                    NavEvents& events) {
  if (!navigation.timerCreated) {
    startTimer(navigation.actionTimer, 0.5, true);
    navigation.timerCreated = true;
  }
  // Cleared each step because thrustOffline sets it only under Shift, and thrustOnline not at all.
  ship.strafeDirection = 0;
  int thrust = navigation.thrustersOnline ? thrustOnline(ship, dt, input)
                                        : thrustOffline(ship, input);
  turn(ship, dt, input);
  ship.thrusting = thrust;
  solidCellRule(ship);
  applyEdges(ship, grid, events);
  if (timerElapsed(navigation.actionTimer)) actionKeys(ship, grid, input, events);
  foreseeOrbitEntry(ship);
}

void moveShip(Ship& ship, double dt, NavEvents& events) {
  if (ship.speed == 0) return;
  double direction = ship.strafeDirection != 0 ? headingTable[ship.strafeDirection & 15]
                                               : ship.heading;
  // Narrowing to float changes the last digits of the angle, and so the path; keep it to reproduce
  // the same positions.
  const double a = static_cast<float>(direction);
  ship.x += std::cos(a) * ship.speed * dt;
  // Subtracted because y grows downwards: heading pi/2, the Up arrow, lowers y.
  ship.y -= std::sin(a) * ship.speed * dt;
  const int level = worldState.level;
  if (level != GalaxyMap && level != Surface && level != Special)
    events.trail = TrailEmit{ship.x, ship.y, double(ship.cellX), double(ship.cellY),
                             ship.thrusting == 1 ? 0xFFFFC400u : 0, 1.0f};
}
