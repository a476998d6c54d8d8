// The build-ahead policy of the planet maps, apart from the level changes
// that use the maps it builds.
#pragma once

#include "nav/craft.h"

// In a star system, has the map of the planet under the craft, or else of
// the nearest one, built ahead for the orbit entry; elsewhere gives up such a
// build. At rest with nothing being built, builds the bookmarked planets'
// maps ahead; finished maps are kept. Every step; cheap when nothing changes.
void foreseeOrbitEntry(const Ship& ship);
// Forgets the bookmarks read and the build ahead asked for.
void resetForesight();
