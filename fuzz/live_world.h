// A running game on the headless platform for the fuzz targets that travel,
// and paths that reach each level from the start location.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/star_system.h"
#include "nav/events.h"
#include "nav/levels.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "../tests/support/planet_search.h"

namespace livefuzz {

// Start-up as the game runs it. The working directory stays (libFuzzer
// writes its findings there); nothing the targets run writes files. No X
// display: the clipboard answers empty at once.
inline void startLiveGame() {
  unsetenv("DISPLAY");
  usePlatform(headlessBackend());
  postKey(" "); // passes the title screen
  FILE* sink = std::fopen("/dev/null", "w");
  if (startGame({"quorvane"}, sink, sink) != -1) std::abort();
  std::fclose(sink);
  // Threads sharing the coverage counters only slow the search down; the
  // threaded build has tests of its own.
  setPlanetMapThreads(1);
}

using planetsearch::cellText;

// Paths from the start location down to every level. The planet is the
// first small solid one near the start, so going there stays cheap.
struct LevelPaths {
  std::string level[7]; // [0] is empty: the galaxy map is reached by going up
};

inline LevelPaths findLevelPaths() {
  const auto planet = planetsearch::findPlanetNearStart(planetsearch::smallSolidPlanet);
  if (!planet) std::abort();
  LevelPaths paths;
  paths.level[1] = cellText(planetsearch::startX, planetsearch::startY);
  paths.level[2] = cellText(planet->sx, planet->sy) + "#300,200";
  paths.level[3] = planet->path() + "#-1,-1";
  paths.level[4] = paths.level[3] + "#100,60";
  paths.level[5] = paths.level[4] + "#64,70";
  paths.level[6] = paths.level[5] + "#5,5";
  return paths;
}

// Puts the live game on `level` (0..6) by the path found for it.
inline void enterLevel(const LevelPaths& paths, int level) {
  Ship& craft = gameLoop.craft;
  ViewGrid& view = gameLoop.view;
  NavEvents ignored;
  const bool reached = gotoLocation(paths.level[level == 0 ? 1 : level], craft, view) &&
                       (level != 0 || goUp(craft, view, ignored));
  if (!reached || worldState.level != level) std::abort();
}

} // namespace livefuzz
