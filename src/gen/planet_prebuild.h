// The planet map of the orbit the craft is likely to enter next, built ahead
// on a thread of its own so that entering that orbit costs no build. The
// build draws from a sequence of its own, reseeded from the planet seed as
// entering orbit reseeds the shared one, and keeps that sequence's state at
// the end; whoever takes the map hands that state to the shared sequence, so
// the map and every later draw are those of a build at entry. One build at
// most. Main thread.
#pragma once

#include <cstdint>

#include "gen/planet_map_record.h"
#include "gen/star_system.h"
#include "noise/random.h"
#include "world/tile.h"

// Starts building `planet`'s map, gas giants' bands wrapping at `extent`,
// its cells animated by `turn`, unless that build is already running or
// done; a build for any other planet is given up first.
void startPrebuild(const Body& planet, int32_t extent, TileAnimator turn);
// What a build handed over has: the map, and how far it came.
struct Prebuilt {
  PlanetMap map;
  int32_t builtRows = 0;  // rows 0 to it - 1 are in the map; all when finished
  bool finished = false;  // then `end` is where the sequence stands after it
  RandomSequence end;
};
// Takes this planet's build, stopping it where it stands if unfinished (never
// waiting for the rest); a finished map's colours go to the kept maps. False,
// with nothing changed, when no build of this planet was started.
bool takePrebuild(const Body& planet, int32_t extent, Prebuilt& out);
// A finished build's colours go to the kept maps (planet_cache.h), once; its
// map stays to be taken.
void keepPrebuild();
// Gives up any build, waiting for its thread, and forgets its map.
void cancelPrebuild();
bool prebuildRunning();      // started for some planet and not yet finished
uint64_t prebuildsTaken();   // how many maps were taken, ever
