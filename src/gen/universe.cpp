// The one reset of the universe's state.
#include "gen/universe.h"

#include "gen/planet.h"
#include "gen/planet_cache.h"
#include "gen/planet_prebuild.h"
#include "gen/planet_progress.h"
#include "gen/planet_sample.h"
#include "gen/surface.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "world/tables.h"

void resetUniverse() {
  cancelPlanetPrebuild(); // first: their threads read the ramp values
  stopPlanetMap();
  clearPlanetMapCache();
  resetRandom();
  fillRampValues();
  resetNoiseTables();
  resetStaticTables();
  resizePlanetMap(0, 0);
  resetPlanetSampleTables();
  resetWaterShimmer();
  resetPlanetBuildSettings();
}
