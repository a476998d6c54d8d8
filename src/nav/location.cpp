// Location paths: writing the path of the current containers and rebuilding
// the levels from a path.
#include "nav/location.h"

#include <algorithm>

#include "base/rounding.h"
#include "gen/galaxy.h"
#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/star_system.h"
#include "gen/surface.h"
#include "nav/levels.h"
#include "nav/ship.h"
#include "noise/random.h"
#include "base/fields.h"
#include "base/numbers.h"
#include "world/transition.h"

static std::string pair(int64_t x, int64_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

std::string locationPath(const WorldState& state) {
  const std::string system = pair(state.starSystem.x, state.starSystem.y);
  const std::string planet = system + "#" + pair(state.planet.x, state.planet.y);
  switch (state.level) {
    case SolarSystem: return system;
    case Orbit: return planet;
    case Planet: return planet + "#-1,-1";
    case Surface: return planet + "#-1,-1#" + pair(state.surface.x, state.surface.y);
    case Special: return "0";
    default: return "";
  }
}

namespace {

// Deeper levels than Special do not exist; later parts are ignored.
constexpr int32_t deepestPart = Special;

struct Cell {
  int32_t x, y;
};

// x is the number before the first ",", y the one after it; a missing
// number reads 0.
Cell readPart(const std::string& part) {
  size_t comma = part.find(',');
  int32_t y = comma == std::string::npos ? 0 : leadingInteger(std::string_view(part).substr(comma + 1));
  return {leadingInteger(part), y};
}

// Builds the records of level i entered from cell (px, py) and the grid at
// the craft's cell. False if the part cannot be applied.
bool enterPart(int32_t i, int32_t px, int32_t py, Ship& ship, ViewGrid& grid) {
  if (!enterLevelRecords(i, px, py)) return false;
  const int32_t cx = roundInt(ship.x), cy = roundInt(ship.y);
  switch (i) {
    case Interstellar: resetViewGrid(grid, cx, cy, interstellarTile); return true;
    case SolarSystem: resetViewGrid(grid, cx, cy, starSystemTile); return true;
    case Orbit:
      resetViewGrid(grid, cx, cy, orbitTile);
      if (ship.x == -1 || ship.y == -1) ship.x = ship.y = 512;
      return true;
    case Planet:
      resetViewGrid(grid, cx, cy, planetMapTile);
      ship.symbol.assign(1, char(227));
      return true;
    case Surface:
      resetViewGrid(grid, cx, cy, surfaceTile);
      ship.symbol.assign(1, '@');
      return true;
    default: return true; // Special keeps the grid of the landing area
  }
}

} // namespace

bool pathPlanet(const std::string& path, Body& planet) {
  std::string text = path;
  if (countFields(text, "#") < Orbit) return false;
  const Cell system = readPart(fieldAt(text, 1, "#")), cell = readPart(fieldAt(text, 2, "#"));
  RandomSequence sequence;
  StarSystem bodies;
  drawStarSystemBodies(bodies, system.x, system.y, sequence);
  const int i = planetAt(bodies, cell.x, cell.y);
  if (i < 0) return false;
  planet = bodies.bodies[i];
  return true;
}

bool gotoLocation(const std::string& path, Ship& ship, ViewGrid& grid) {
  ship.speed = 0;
  ship.markerX = ship.markerY = -100;
  navigation.thrustersOnline = false;
  std::string text = path;
  const int32_t parts = std::min(countFields(text, "#"), deepestPart);
  ship.symbol.assign(1, char(234));
  previousGrid = grid;
  for (int32_t i = 1; i <= parts; ++i) {
    const Cell v = readPart(fieldAt(text, i, "#"));
    const int32_t px = roundInt(ship.x), py = roundInt(ship.y);
    ship.x = v.x;
    ship.y = v.y;
    worldState.level = int8_t(i);
    worldState.changed = -1;
    updateLevelExtents(worldState);
    if (!enterPart(i, px, py, ship, grid)) {
      ship.x = px;
      ship.y = py;
      worldState.level = int8_t(i - 1);
      updateLevelExtents(worldState);
      return false;
    }
    updateLevelExtents(worldState); // the record of level i is in place now
  }
  transitionMask = noiseMask;
  return true;
}

std::string craftPath(const WorldState& state, int32_t cx, int32_t cy) {
  const std::string prefix = locationPath(state);
  const std::string cell = std::to_string(cx) + "," + std::to_string(cy);
  return prefix.empty() ? cell : prefix + "#" + cell;
}
