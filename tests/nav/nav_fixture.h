// Shared state for the navigation tests: a fresh game world on the headless
// platform, key helpers, and real star systems found by scanning.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/planet_search.h"
#include "platform/timers.h"
#include "gen/galaxy.h"
#include "gen/universe.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/star_system.h"
#include "nav/bookmark_store.h"
#include "nav/events.h"
#include "nav/location.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "world/tables.h"
#include "world/transition.h"

namespace navtest {

using planetsearch::cellText;
using planetsearch::startX;
using planetsearch::startY;
using planetsearch::SystemPlanet;
using planetsearch::gasGiant;
using planetsearch::smallSolidPlanet;
// The first planet near the start that `want` accepts (planetsearch).
inline std::optional<SystemPlanet> findPlanet(bool (*want)(const Body&)) {
  return planetsearch::findPlanetNearStart(want);
}

// The world as start-up leaves it before the goto, and a ready action timer.
inline void freshWorld() {
  usePlatform(headlessBackend());
  resetUniverse();
  resetWorldState();
  resetNavigation();
  resetBookmarks();
  resetGameClock();
  levelBlend.transitionMask = nullptr;
  buildStartUniverse();
  navigation.timerCreated = true;
  startTimer(navigation.actionTimer, 0.5, false); // ready at once
}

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

// What the steps and moves since the fresh world reported, in order.
struct NavHistory {
  std::vector<std::string_view> messages;
  int rings = 0, movers = 0, trails = 0, pings = 0;

  void add(const NavEvents& events) {
    messages.insert(messages.end(), events.messages.begin(), events.messages.end());
    rings += events.ring.has_value();
    movers += events.mover.has_value();
    trails += events.trail.has_value();
    pings += events.ping;
  }
  // The n-th newest message, "" before the first: the log's line n.
  std::string message(size_t n = 1) const {
    return n <= messages.size() ? std::string(messages[messages.size() - n]) : std::string();
  }
};

struct NavTest : ::testing::Test {
  Ship ship{0, 0, 0.0f};
  std::unique_ptr<ViewGrid> grid = std::make_unique<ViewGrid>();

  void SetUp() override { freshWorld(); }

  NavEvents events;   // what the last step or move reported
  NavHistory history; // what all of them reported since the fresh world

  void freshWorld() {
    navtest::freshWorld();
    history = NavHistory();
  }

  // One step with the keys held; the clock moves a second first, so the
  // action timer is ready unless `timerReady` is false.
  void step(std::initializer_list<int> keys, double dt = 0, bool timerReady = true) {
    if (timerReady) advanceHeadlessClock(1.0);
    events = NavEvents();
    navigationStep(ship, *grid, dt, frameInput(keys), events);
    // A store's files are written on the store thread; the step's report
    // includes how its stores ended, as the frame's messages do later.
    EXPECT_TRUE(waitForBookmarkStoresWithin(10.0));
    for (std::string& why : finishedBookmarkStores()) events.bookmarkFailures.push_back(std::move(why));
    history.add(events);
  }

  void move(double dt) {
    events = NavEvents();
    moveShip(ship, dt, events);
    history.add(events);
  }

  bool go(const std::string& path) { return gotoLocation(path, ship, *grid); }
};

} // namespace navtest
