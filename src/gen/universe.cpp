// The one reset of the universe's state.
#include "gen/universe.h"

#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/planet_sample.h"
#include "gen/surface.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "world/tables.h"

void resetUniverse() {
  forgetPlanetMaps(); // first: its threads read the ramp values
  resetRandom();
  fillRampValues();
  resetNoiseTables();
  resetStaticTables();
  resetPlanetSampleTables();
  resetWaterShimmer();
}
