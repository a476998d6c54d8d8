// Which level is shown, and by value every record the craft is inside.
#pragma once

#include <cstdint>

#include "gen/galaxy.h"
#include "gen/star_system.h"
#include "gen/surface.h"

enum ViewLevel : int8_t {
  GalaxyMap = 0,
  Interstellar = 1,
  SolarSystem = 2,
  Orbit = 3,
  Planet = 4,
  Surface = 5,
  Special = 6,
};

constexpr int levelCount = 7;

// Owned by the main thread: the navigation changes it, the frame and the
// generators it calls read it.
struct WorldState {
  int8_t level = GalaxyMap;
  int8_t changed = 0; // -1 on any change of level, place or record
  int32_t levelWidth[levelCount] = {};
  int32_t levelHeight[levelCount] = {};
  Galaxy galaxy;
  InterstellarSpace interstellar;
  StarSystem starSystem; // valid at levels 2..5
  Body planet;           // valid at levels 3..5
  SurfaceMap surface;    // valid at level 5
  SurfaceMap special;    // never filled
};

extern WorldState worldState;

// Back to the constructed state, with the generators reading this record.
void resetWorldState();
void updateLevelExtents(WorldState& state);
// The universe as start-up builds it before the first goto: the galaxy, the
// level extents and the inter-stellar and margin noise tables.
void buildStartUniverse();
bool isFlightLevel(int level);
