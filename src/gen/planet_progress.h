// The planet map in use, completed by worker threads while the game runs, so
// that entering an orbit never waits for its map. A frame that needs a cell
// no worker has built yet builds it on the spot: every frame shows what a
// map built at entry would show.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gen/star_system.h"
#include "world/tile.h"

// Main thread, right after setUpPlanet(planet): planetMap holds `planet`'s
// map size with rows 0 to builtRows - 1 built; workers complete the rest,
// the cells an orbit view at the centre needs first. Sets the shared
// sequence to where a whole build leaves it, which is where every later draw
// starts as if the map had been built here.
void completePlanetMap(const Body& planet, int32_t extent, int32_t builtRows);
// The same for an empty map of `planet`'s size.
void enterPlanetMap(const Body& planet, int32_t extent);
// The same from a kept map's colours (planet_cache.h): decoding, not building.
void decodePlanetMap(const Body& planet, int32_t extent,
                     std::shared_ptr<const std::vector<uint8_t>> colours);
// Cell (column, row) of planetMap, inside it; built here and now when it is
// not built yet. Main thread.
Tile planetMapCell(int32_t column, int32_t row);
// Main thread: builds what is left beside the workers, then joins them.
void finishPlanetMap();
// Gives the completion up and joins its workers; unbuilt cells stay empty.
// Whatever replaces planetMap calls this first.
void stopPlanetMap();
bool planetMapComplete(); // also true when no completion was started
// Once complete, the map goes to the kept maps (planet_cache.h). Every step.
void keepCompletedPlanetMap();
