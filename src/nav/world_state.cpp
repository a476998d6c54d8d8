// The one world state and the level extents.
#include "nav/world_state.h"

#include "gen/sources.h"
#include "noise/noise.h"

// Keeps the current level, the extents and the records of the places around the craft in one
// global, which the generators read through pointers bound here. Extents are copied out of the
// records, so a change of level or record needs updateLevelExtents after it.
WorldState worldState;

static void bindSources() {
  generatorSources = {&worldState.galaxy, &worldState.interstellar, &worldState.starSystem,
                      &worldState.planet, &worldState.surface};
}

static const bool sourcesBound = (bindSources(), true);

void resetWorldState() {
  worldState = WorldState();
  bindSources();
}

void updateLevelExtents(WorldState& state) {
  int32_t w = 0, h = 0;
  switch (state.level) {
    case GalaxyMap: w = h = 80; break;
    case Interstellar: w = h = state.interstellar.extent; break;
    case SolarSystem: w = h = state.starSystem.size; break;
    case Orbit: w = h = 1024; break;
    case Planet: w = state.planet.width; h = state.planet.height; break;
    case Surface: w = state.surface.width; h = state.surface.height; break;
    case Special: w = state.special.width; h = state.special.height; break;
    // Leaves before the arrays are written, as an unknown level has no slot in them.
    default: return;
  }
  state.levelWidth[state.level] = w;
  state.levelHeight[state.level] = h;
}

void buildStartUniverse() {
  worldState.level = Interstellar;
  {
    static Galaxy galaxy; // 6.5 KB; built once, then copied into the world
    buildGalaxy(galaxy, 42.0);
    worldState.galaxy = galaxy;
  }
  updateLevelExtents(worldState);
  worldState.interstellar.seed = worldState.galaxy.seed;
  // Needs the seed of the galaxy built above; the margin table then reseeds with 1.0, so it does
  // not depend on the galaxy.
  seedPermutationTables(worldState.interstellar.seed, levelNoiseTables);
  buildPermutationTable(1.0, marginNoise);
}

bool isFlightLevel(int level) { return level >= Interstellar && level <= Planet; }
