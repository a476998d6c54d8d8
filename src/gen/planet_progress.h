// Completing a planet map while the game runs, so that entering an orbit
// never waits for its map. Worker threads fill it piece by piece; a frame
// that needs a cell no worker has built yet builds it on the spot, so every
// frame shows what a map built at entry would show. One completion at most.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gen/planet_map_record.h"
#include "gen/star_system.h"
#include "world/tile.h"

// Main thread, right after setUpPlanet(planet), `map` sized for `planet`
// with rows 0 to builtRows - 1 built: workers complete the rest, the cells
// an orbit view at the centre needs first, each cell animated by `turn`.
// Sets the shared sequence to where a whole build leaves it, which is where
// every later draw starts as if the map had been built here. Until the
// completion is stopped, its workers write `map`'s cells and nothing else.
void startCompletion(PlanetMap& map, const Body& planet, int32_t extent, int32_t builtRows,
                     TileAnimator turn);
// The same from a kept map's colours (planet_cache.h): decoding, not building.
// The shared sequence is left alone.
void startDecoding(PlanetMap& map, const Body& planet, int32_t extent,
                   std::shared_ptr<const std::vector<uint8_t>> colours, TileAnimator turn);
// Cell (column, row) of `map`, inside it; built here and now when it is not
// built yet. Main thread.
Tile completedCell(const PlanetMap& map, int32_t column, int32_t row);
// Main thread: builds what is left beside the workers, then joins them.
void finishCompletion();
// Gives the completion up and joins its workers; unbuilt cells stay empty.
void stopCompletion();
bool completionDone(); // also true when none was started
// Once done, the map goes to the kept maps (planet_cache.h), once.
void keepCompletion();
