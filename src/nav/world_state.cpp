// The one world state and the level extents.
#include "nav/world_state.h"

#include "gen/sources.h"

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
    default: return;
  }
  state.levelWidth[state.level] = w;
  state.levelHeight[state.level] = h;
}

bool isFlightLevel(int level) { return level >= Interstellar && level <= Planet; }
