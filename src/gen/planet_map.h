// The planet map: the coarse map of the planet in use, seen from orbit. This
// header is all the rest of the game calls; behind it the map is filled one
// way (planet_pieces.h), on entry, by workers completing it meanwhile
// (planet_progress.h), ahead for the orbit likely next (planet_prebuild.h),
// or from a kept map (planet_cache.h).
#pragma once

#include <cstdint>

#include "gen/planet_map_record.h"
#include "gen/star_system.h"
#include "world/tile.h"

// The map in use. Main thread: only planet_map.cpp assigns or resizes it;
// while a completion runs its workers write the cells of the pieces they
// claimed, and a cell is read through planetMapCell until planetMapComplete().
extern PlanetMap planetMap;

// Start-up: 1025 x 1025 empty tiles, resident only once written.
void createPlanetMapStore();
// Old contents are discarded, every cell empty, any completion given up.
// Sizes outside 0..1025, or memory that cannot be had, give 0 x 0.
void resizePlanetMap(int32_t columns, int32_t rows);

// The cell a frame needs, inside the map; built here and now when it is not
// built yet. Main thread.
Tile planetMapCell(int32_t column, int32_t row);
// The orbit level's generator and the animator of every map cell: the map
// turning with the clock.
Tile orbitTile(int32_t x, int32_t y);
Tile planetRotation(Tile tile, int32_t x, int32_t y);

// Entering orbit, right after setUpPlanet(planet): the kept map of this
// planet, else the one built ahead, else one completed while playing; no
// build ahead is left to compete for the cores.
void enterPlanet(const Body& planet, int32_t extent);
// Each way in alone, as enterPlanet tries them. The first two are false,
// with nothing changed, when they have no map of this planet. Each sets the
// shared sequence to where a whole build leaves it.
bool installKeptPlanetMap(const Body& planet, int32_t extent);
bool installPrebuiltPlanetMap(const Body& planet, int32_t extent);
void enterPlanetMap(const Body& planet, int32_t extent); // fresh
// Builds what is left of the map in use now, beside its workers.
void finishPlanetMap();
// Gives its completion up; unbuilt cells stay empty.
void stopPlanetMap();
bool planetMapComplete(); // also true when none was started

// At rest and every step. Finished maps, the one in use or one built ahead,
// go to the kept maps (three bytes a cell, a bounded number).
void keepCompletedPlanetMap();
void keepPrebuiltPlanetMap();
bool planetMapKept(const Body& planet, int32_t extent);
// Starts building `planet`'s map on a thread of its own unless that build is
// running or done already; a build for any other planet is given up first.
void prebuildPlanetMap(const Body& planet, int32_t extent);
void cancelPlanetPrebuild();
bool planetPrebuildRunning();
uint64_t planetPrebuildsInstalled();

// Leaving the universe: every build given up, nothing kept, the map 0 x 0.
void forgetPlanetMaps();

// How many threads fill a map: 1 the calling thread alone (a page without
// threads), 0 one a core.
void setPlanetMapThreads(int count);

// The whole map of `planet` into the map in use, now, from the shared tables,
// classes and sequence, its rows spread over the build threads (their count
// is set in planet_pieces.h).
void buildPlanetMap(const Body& planet);
