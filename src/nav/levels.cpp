// What each level resets on entry, the level changes of Space and Ctrl+X and
// the rules at the level edges.
#include "nav/levels.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "platform/timers.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "gen/planet.h"
#include "gen/planet_map.h"
#include "noise/random.h"
#include "gen/star_system.h"
#include "gen/surface.h"
#include "nav/events.h"
#include "nav/world_state.h"
#include "world/view.h"

namespace {
const LevelEntry levelEntries[levelCount] = {
    // generator        symbol          build mode  edges wrap
    {galaxyMapTile,     craftInFlight,  false,      true},  // GalaxyMap
    {interstellarTile,  craftInFlight,  false,      true},  // Interstellar
    {starSystemTile,    craftInFlight,  false,      false}, // SolarSystem: flown out
    {orbitTile,         craftInFlight,  false,      false}, // Orbit: flown out
    {planetMapTile,     landingCraft,   false,      true},  // Planet
    {surfaceTile,       pilotOnFoot,    true,       false}, // Surface: walked off
    {nullptr,           keepSymbol,     false,      true},  // Special: the landing area's view
};
} // namespace

const LevelEntry& levelEntry(int level) {
  return levelEntries[level >= 0 && level < levelCount ? level : Special];
}

void showLevel(int level, Ship& ship, ViewGrid& grid) {
  const LevelEntry& entry = levelEntry(level);
  if (entry.symbol != keepSymbol) ship.symbol.assign(1, char(entry.symbol));
  if (entry.generator) resetViewGrid(grid, roundInt(ship.x), roundInt(ship.y), entry.generator);
}

void settleBuildMode(int level) {
  if (!levelEntry(level).keepsBuildMode) navigation.buildMode = false;
}

int32_t levelCell(int level, int64_t v, int32_t extent) {
  if (extent <= 0) return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  if (levelEntry(level).wrapsAtEdges) return int32_t(((v % extent) + extent) % extent);
  return int32_t(std::clamp<int64_t>(v, 0, extent - 1));
}

const Tile* surfaceCell(int64_t x, int64_t y) {
  const SurfaceMap& map = worldState.surface;
  if (x < 0 || y < 0 || x >= surfaceSide || y >= surfaceSide) return nullptr;
  size_t index = size_t(x) * surfaceSide + size_t(y);
  return index < map.tiles.size() ? &map.tiles[index] : nullptr;
}

namespace {

// One change of a level's table row; the rest comes from the level entered.
struct LevelChange {
  int direction;       // +1 down, -1 up
  double x, y;         // the craft's new position
  bool reseed = false; // rebuild noise tables 1..8 from `seed`
  double seed = 0;
  bool marker = false; // mark the object just left (going up)
};

void changeLevel(Ship& ship, ViewGrid& grid, const LevelChange& change) {
  const int level = worldState.level + change.direction;
  ship.x = change.x;
  ship.y = change.y;
  levelBlend.previousGrid = grid;
  showLevel(level, ship, grid);
  levelBlend.transitionMask = change.direction > 0 ? inverseRadialMask : radialMask;
  if (change.reseed) seedPermutationTables(change.seed, levelNoiseTables);
  worldState.level = int8_t(level);
  ship.markerX = change.marker ? roundInt(change.x) : -100;
  ship.markerY = change.marker ? roundInt(change.y) : -100;
  updateLevelExtents(worldState);
  navigation.thrustersOnline = false;
  ship.speed = 0;
  worldState.changed = -1;
  settleBuildMode(level);
}

// The orbit's planet map: the one built ahead when it is this planet's, else
// one completed while playing, with no other build left to compete for the
// cores.
void enterOrbitRecords(const Body& body) {
  Body& planet = worldState.planet;
  planet = body;
  setUpPlanet(planet);
  enterPlanet(planet, worldState.interstellar.extent);
}

bool downFromGalaxyMap(Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy,
                       NavEvents& events) {
  if (cx < 0 || cx > 80 || cy < 0 || cy > 80) return false;
  const InterstellarSpace& space = worldState.interstellar;
  double f = space.extent / 80.0;
  enterLevelRecords(Interstellar, cx, cy);
  changeLevel(ship, grid, {.direction = +1, .x = double(roundInt(cx * f)),
                           .y = double(roundInt(cy * f))});
  events.messages.push_back("Jumping to designated galaxy location");
  return true;
}

bool downFromInterstellar(Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy,
                          NavEvents& events) {
  if (!enterLevelRecords(SolarSystem, cx, cy)) return false;
  double middle = roundInt(worldState.starSystem.size / 2.0);
  changeLevel(ship, grid, {.direction = +1, .x = middle, .y = middle});
  events.messages.push_back("Entering solar system");
  return true;
}

bool downFromSolarSystem(Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy,
                         NavEvents& events) {
  if (!enterLevelRecords(Orbit, cx, cy)) return false;
  const Body& planet = worldState.planet;
  // Two disc radii out, on the side opposite the heading: facing the planet.
  double x = roundInt(512 - std::cos(ship.heading) * planet.height / 128);
  double y = roundInt(512 + std::sin(ship.heading) * planet.height / 128);
  changeLevel(ship, grid, {.direction = +1, .x = x, .y = y});
  events.messages.push_back("Orbiting planet");
  return true;
}

bool downFromOrbit(Ship& ship, ViewGrid& grid, NavEvents& events) {
  const Body& planet = worldState.planet;
  int32_t r = roundInt(planet.height * 0.5 / 128);
  if (distance(ship.x, ship.y, 512, 512) > r) return false;
  // The map turns under the craft by one orbit cell per clock tick.
  uint64_t m = r > 0 ? clockTicks() % uint64_t(r) : 0;
  double x = roundInt((ship.x + r + double(m)) * 128 - 65472);
  double y = roundInt((ship.y + r) * 128 - 65472);
  changeLevel(ship, grid, {.direction = +1, .x = x, .y = y});
  events.messages.push_back("Landing shuttle launched");
  events.messages.push_back(planet.kind == GaiaPlanet ? "Entering planet atmosphere"
                                             : "Descending from high orbit");
  return true;
}

bool downFromPlanet(Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy,
                    NavEvents& events) {
  if (worldState.planet.kind == GasGiant) {
    events.messages.push_back("Unable to land: no surface on gas planets");
    return false;
  }
  if (planetMapTile(cx, cy).top.name == "water") return false;
  enterLevelRecords(Surface, cx, cy);
  const SurfaceMap& surface = worldState.surface;
  changeLevel(ship, grid, {.direction = +1, .x = double(roundInt(surface.width / 2.0)),
                           .y = double(roundInt(surface.height / 2.0))});
  events.messages.push_back("Landing");
  return true;
}

// The cell of the galaxy map above an inter-stellar position; the products
// are whole numbers, kept clear of 64-bit overflow.
int32_t galaxyMapCell(double v) {
  constexpr int64_t limit = INT64_MAX / 80;
  int64_t whole = std::clamp<int64_t>(roundInt64(v), -limit, limit);
  return roundInt(double(whole * 80) / worldState.interstellar.extent);
}

} // namespace

bool enterLevelRecords(int level, int32_t px, int32_t py) {
  WorldState& w = worldState;
  switch (level) {
    case Interstellar: seedPermutationTables(w.interstellar.seed, levelNoiseTables); return true;
    case SolarSystem:
      if (starSystemMarker(px, py).symbol == 0) return false;
      buildStarSystem(w.starSystem, px, py);
      return true;
    case Orbit: {
      int i = planetAt(w.starSystem, px, py);
      if (i < 0) return false;
      enterOrbitRecords(w.starSystem.bodies[i]);
      return true;
    }
    case Surface:
      if (w.planet.kind == GasGiant) return false;
      buildSurfaceMap(w.surface, px, py, landingAreaSeed(w.planet.width, px, py));
      return true;
    case Special: // remembers the landing area's cell it was entered from, for its path
      w.special.x = px;
      w.special.y = py;
      return true;
    default: return true; // the planet map reuses the records above
  }
}

bool goDown(Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy, NavEvents& events) {
  switch (worldState.level) {
    case GalaxyMap: return downFromGalaxyMap(ship, grid, cx, cy, events);
    case Interstellar: return downFromInterstellar(ship, grid, cx, cy, events);
    case SolarSystem: return downFromSolarSystem(ship, grid, cx, cy, events);
    case Orbit: return downFromOrbit(ship, grid, events);
    case Planet: return downFromPlanet(ship, grid, cx, cy, events);
    default: return false;
  }
}

static void upFromPlanet(Ship& ship, ViewGrid& grid, NavEvents& events) {
  const Body& planet = worldState.planet;
  // Out to 1.2 disc radii, in the direction the craft stood from the map's
  // centre.
  double a = std::atan2(planet.height * 0.5 - ship.y, ship.x - planet.width * 0.5);
  double d = planet.height * 0.5 / 128;
  double x = roundInt(512 + std::cos(a) * d * 1.2);
  double y = roundInt(512 - std::sin(a) * d * 1.2);
  changeLevel(ship, grid, {.direction = -1, .x = x, .y = y, .reseed = true, .seed = planet.seed});
  events.messages.push_back("Ascending to high orbit");
}

static void upFromSolarSystem(Ship& ship, ViewGrid& grid) {
  const StarSystem& system = worldState.starSystem;
  changeLevel(ship, grid, {.direction = -1, .x = double(system.x), .y = double(system.y),
                           .reseed = true, .seed = worldState.interstellar.seed, .marker = true});
}

static void upFromOrbit(Ship& ship, ViewGrid& grid, NavEvents& events) {
  const Body& planet = worldState.planet;
  changeLevel(ship, grid, {.direction = -1, .x = double(planet.x), .y = double(planet.y),
                           .reseed = true, .seed = worldState.starSystem.seed, .marker = true});
  events.messages.push_back("Leaving planet orbit");
}

bool goUp(Ship& ship, ViewGrid& grid, NavEvents& events) {
  switch (worldState.level) {
    case Interstellar:
      changeLevel(ship, grid, {.direction = -1, .x = double(galaxyMapCell(ship.x)),
                               .y = double(galaxyMapCell(ship.y)), .marker = true});
      events.messages.push_back("Entering trans-galactic navigation mode");
      return true;
    case SolarSystem:
      upFromSolarSystem(ship, grid);
      events.messages.push_back("Entering inter-stellar navigation mode");
      return true;
    case Orbit: upFromOrbit(ship, grid, events); return true;
    case Planet: upFromPlanet(ship, grid, events); return true;
    case Surface: {
      const SurfaceMap& surface = worldState.surface;
      changeLevel(ship, grid, {.direction = -1, .x = double(surface.x), .y = double(surface.y),
                               .reseed = true, .seed = worldState.planet.seed, .marker = true});
      events.messages.push_back("Leaving surface");
      return true;
    }
    default: return false;
  }
}

// Walking off a landing area builds its neighbour; no transition, and the
// craft keeps its speed, heading and build mode.
static void walkIntoNeighbour(Ship& ship, ViewGrid& grid, int32_t w, int32_t h) {
  SurfaceMap& surface = worldState.surface;
  int64_t ax = surface.x, ay = surface.y;
  int32_t nx = roundInt(ship.x), ny = roundInt(ship.y);
  if (ship.x < 0) { --ax; nx = w - 1; }
  if (ship.x > w - 1) { ++ax; nx = 0; }
  if (ship.y < 0) { --ay; ny = h - 1; }
  if (ship.y > h - 1) { ++ay; ny = 0; }
  // The planet's map wraps, and so do its landing areas: the area walked
  // into past the map's edge is the one at the wrapped cell.
  const Body& planet = worldState.planet;
  const int32_t cellX = levelCell(Planet, ax, planet.width), cellY = levelCell(Planet, ay, planet.height);
  buildSurfaceMap(surface, cellX, cellY, landingAreaSeed(worldState.planet.width, cellX, cellY));
  updateLevelExtents(worldState);
  ship.x = nx;
  ship.y = ny;
  switchViewGrid(grid, nx, ny, levelEntry(Surface).generator, nullptr);
  // The recorded cell belonged to the old area; the solid-cell rule must
  // send the craft back to where it stands now, not across the new area.
  ship.cellX = nx;
  ship.cellY = ny;
  worldState.changed = -1;
}

void applyEdges(Ship& ship, ViewGrid& grid, NavEvents& events) {
  const int level = worldState.level;
  if (level < 0 || level >= levelCount) return;
  const int32_t w = worldState.levelWidth[level], h = worldState.levelHeight[level];
  const bool outside = ship.x < 0 || ship.x > w - 1 || ship.y < 0 || ship.y > h - 1;
  if (!outside) return;
  if (level == Surface && betweenCentres(ship)) {
    walkIntoNeighbour(ship, grid, w, h);
  } else if (level == SolarSystem) {
    upFromSolarSystem(ship, grid);
  } else if (level == Orbit) {
    upFromOrbit(ship, grid, events);
  } else {
    if (ship.x < 0) ship.x += w;
    if (ship.y < 0) ship.y += h;
    if (ship.x > w) ship.x -= w;
    if (ship.y > h) ship.y -= h;
  }
}
