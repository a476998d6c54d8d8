// Shared state for the navigation tests: a fresh game world on the headless
// platform, key helpers, and real star systems found by scanning.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "app/game.h"
#include "app/game_frame.h"
#include "platform/platform.h"
#include "platform/timers.h"
#include "fx/effects.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/star_system.h"
#include "nav/events.h"
#include "nav/location.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "ui/console.h"
#include "ui/messages.h"
#include "world/tables.h"
#include "world/transition.h"

namespace navtest {

constexpr int32_t startX = 4194312, startY = 4194292;

// The world as start-up leaves it before the goto, and a ready action timer.
inline void freshWorld() {
  usePlatform(headlessBackend());
  resetGame();
  worldState.level = Interstellar;
  buildGalaxy(worldState.galaxy, 42.0);
  updateLevelExtents(worldState);
  worldState.interstellar.seed = worldState.galaxy.seed;
  seedPermutationTables(worldState.interstellar.seed, 8);
  navigation.timerCreated = true;
  startTimer(navigation.actionTimer, 0.5, false); // ready at once
}

inline std::string cellText(int64_t x, int64_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

struct SystemPlanet {
  int32_t sx, sy; // inter-stellar cell of the system
  Body body;      // the planet as the system holds it
  std::string path() const { return cellText(sx, sy) + "#" + cellText(body.x, body.y); }
};

// The first planet near the start location that `want` accepts, scanning
// real star systems of the galaxy seed. Leaves the noise tables as the
// inter-stellar level needs them.
inline std::optional<SystemPlanet> findPlanet(bool (*want)(const Body&)) {
  std::optional<SystemPlanet> found;
  StarSystem system;
  for (int32_t y = startY - 40; y < startY + 40 && !found; ++y) {
    for (int32_t x = startX - 40; x < startX + 40 && !found; ++x) {
      seedPermutationTables(42.0, 8);
      if (starSystemMarker(x, y).symbol == 0) continue;
      buildStarSystem(system, x, y);
      for (int i = system.sunCount; i < system.sunCount + system.planetCount; ++i) {
        const Body& b = system.bodies[i];
        bool firstAtCell = true; // the goto takes the first planet on a cell
        for (int j = system.sunCount; j < i; ++j)
          if (system.bodies[j].x == b.x && system.bodies[j].y == b.y) firstAtCell = false;
        if (firstAtCell && want(b)) {
          found = SystemPlanet{x, y, b};
          break;
        }
      }
    }
  }
  seedPermutationTables(42.0, 8);
  return found;
}

inline bool smallSolidPlanet(const Body& b) { return b.kind != 1 && b.height == 256; }
inline bool gasGiant(const Body& b) { return b.kind == 1; }

inline const std::optional<SystemPlanet>& smallPlanet() {
  static const std::optional<SystemPlanet> p = findPlanet(smallSolidPlanet);
  return p;
}
inline const std::optional<SystemPlanet>& giantPlanet() {
  static const std::optional<SystemPlanet> p = findPlanet(gasGiant);
  return p;
}

// An inter-stellar cell near the start with (or without) a star system.
inline std::pair<int32_t, int32_t> interstellarCell(bool withSystem) {
  seedPermutationTables(42.0, 8);
  for (int32_t x = startX; x < startX + 1000; ++x)
    if ((starSystemMarker(x, startY).symbol != 0) == withSystem) return {x, startY};
  return {0, 0};
}

struct NavTest : ::testing::Test {
  Ship ship{0, 0, 0.0f};
  std::unique_ptr<ViewGrid> grid = std::make_unique<ViewGrid>();

  void SetUp() override { freshWorld(); }

  NavEvents events; // what the last step or move reported

  // One step with the keys held; the clock moves a second first, so the
  // action timer is ready unless `timerReady` is false. What the step reports
  // is carried out as the frame cycle does.
  void step(std::initializer_list<int> keys, double dt = 0, bool timerReady = true) {
    if (timerReady) advanceHeadlessClock(1.0);
    events = NavEvents();
    navigationStep(ship, *grid, dt, frameInput(keys), events);
    carryOutNavEvents(events);
  }

  void move(double dt) {
    events = NavEvents();
    moveShip(ship, dt, events);
    carryOutNavEvents(events);
  }

  bool go(const std::string& path) { return gotoLocation(path, ship, *grid); }
};

} // namespace navtest
