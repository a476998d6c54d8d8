// The planet map of the orbit the craft is likely to enter next, built ahead
// on a thread of its own so that entering that orbit costs no build. The
// build draws from a sequence of its own, reseeded from the planet seed as
// entering orbit reseeds the shared one, and keeps that sequence's state at
// the end; installing the map hands that state to the shared sequence, so the
// map and every later draw are those of a build at entry.
#pragma once

#include <cstdint>

#include "gen/star_system.h"

// Main thread. Starts building `planet`'s map, gas giants' bands wrapping at
// `extent`, unless that build is already running or done; a build for any
// other planet is given up first, so one map at most is kept besides the
// planet map in use.
void prebuildPlanetMap(const Body& planet, int32_t extent);
// Main thread, right after setUpPlanet(planet), in place of buildPlanetMap:
// installs this planet's map and sets the shared sequence to its end state;
// a build still running stops where it is and never waits: its rows are
// kept and the rest is completed while playing (planet_progress.h). False,
// with nothing changed, when no build of this planet was started.
bool installPrebuiltPlanetMap(const Body& planet, int32_t extent);
// Main thread. A finished build's colours go to the kept maps
// (planet_cache.h), once; its map stays installable.
void keepPrebuiltPlanetMap();
// Gives up any build, waiting for its thread, and forgets its map.
void cancelPlanetPrebuild();
bool planetPrebuildRunning(); // started for some planet and not yet finished
uint64_t planetPrebuildsInstalled(); // how many maps were installed, ever
