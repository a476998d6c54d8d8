// The level changes of Space and Ctrl+X and the rules at the level edges.
#include "nav/levels.h"

#include <algorithm>
#include <array>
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
#include "nav/location.h"
#include "nav/ship.h"
#include "nav/events.h"
#include "nav/world_state.h"

void resetViewGrid(ViewGrid& grid, int32_t x, int32_t y, TileGenerator generator) {
  static const Tile empty;
  grid.originX = x;
  grid.originY = y;
  grid.stale = 255;
  std::fill(std::begin(grid.tiles), std::end(grid.tiles), empty);
  grid.generator = generator;
}

void switchView(Ship& ship, ViewGrid& grid, double x, double y, TileGenerator generator,
                TransitionMask mask) {
  ship.x = x;
  ship.y = y;
  previousGrid = grid;
  resetViewGrid(grid, roundInt(x), roundInt(y), generator);
  transitionMask = mask;
}

const Tile* surfaceCell(int64_t x, int64_t y) {
  const SurfaceMap& map = worldState.surface;
  if (x < 0 || y < 0 || x >= surfaceSide || y >= surfaceSide) return nullptr;
  size_t index = size_t(x) * surfaceSide + size_t(y);
  return index < map.tiles.size() ? &map.tiles[index] : nullptr;
}

namespace {

constexpr int keepSymbol = -1;

struct LevelChange {
  int direction;           // +1 down, -1 up
  double x, y;             // the craft's new position
  TileGenerator generator;
  bool reseed = false;     // rebuild noise tables 1..8 from `seed`
  double seed = 0;
  int symbol = keepSymbol; // character code of the craft
  bool marker = false;     // mark the object just left (going up)
};

void changeLevel(Ship& ship, ViewGrid& grid, const LevelChange& change) {
  switchView(ship, grid, change.x, change.y, change.generator,
             change.direction > 0 ? inverseRadialMask : radialMask);
  if (change.reseed) seedPermutationTables(change.seed, levelNoiseTables);
  if (change.symbol != keepSymbol) ship.symbol.assign(1, char(change.symbol));
  worldState.level = int8_t(worldState.level + change.direction);
  ship.markerX = change.marker ? roundInt(change.x) : -100;
  ship.markerY = change.marker ? roundInt(change.y) : -100;
  updateLevelExtents(worldState);
  navigation.thrustersOnline = false;
  ship.speed = 0;
  worldState.changed = -1;
  navigation.buildMode = false;
}

// A step past the 32-bit range wraps: planet widths divide 2^32, so the
// neighbouring area still magnifies the neighbouring map cell.
int32_t areaCell(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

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
  changeLevel(ship, grid, {+1, double(roundInt(cx * f)), double(roundInt(cy * f)),
                           interstellarTile});
  events.messages.push_back("Jumping to designated galaxy location");
  return true;
}

bool downFromInterstellar(Ship& ship, ViewGrid& grid, int32_t cx, int32_t cy,
                          NavEvents& events) {
  if (!enterLevelRecords(SolarSystem, cx, cy)) return false;
  double middle = roundInt(worldState.starSystem.size / 2.0);
  changeLevel(ship, grid, {+1, middle, middle, starSystemTile});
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
  changeLevel(ship, grid, {+1, x, y, orbitTile});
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
  changeLevel(ship, grid, {+1, x, y, planetMapTile, false, 0, 227});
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
  changeLevel(ship, grid, {+1, double(roundInt(surface.width / 2.0)),
                           double(roundInt(surface.height / 2.0)), surfaceTile, false, 0, '@'});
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
    default: return true; // the planet map and the Special level reuse the records above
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
  changeLevel(ship, grid, {-1, x, y, orbitTile, true, planet.seed, 234});
  events.messages.push_back("Ascending to high orbit");
}

static void upFromSolarSystem(Ship& ship, ViewGrid& grid) {
  const StarSystem& system = worldState.starSystem;
  changeLevel(ship, grid, {-1, double(system.x), double(system.y), interstellarTile, true,
                           worldState.interstellar.seed, keepSymbol, true});
}

static void upFromOrbit(Ship& ship, ViewGrid& grid, NavEvents& events) {
  const Body& planet = worldState.planet;
  changeLevel(ship, grid, {-1, double(planet.x), double(planet.y), starSystemTile, true,
                           worldState.starSystem.seed, 234, true});
  events.messages.push_back("Leaving planet orbit");
}

bool goUp(Ship& ship, ViewGrid& grid, NavEvents& events) {
  switch (worldState.level) {
    case Interstellar:
      changeLevel(ship, grid, {-1, double(galaxyMapCell(ship.x)), double(galaxyMapCell(ship.y)),
                               galaxyMapTile, false, 0, keepSymbol, true});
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
      changeLevel(ship, grid, {-1, double(surface.x), double(surface.y), planetMapTile, true,
                               worldState.planet.seed, 227, true});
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
  int32_t cellX = areaCell(ax), cellY = areaCell(ay);
  buildSurfaceMap(surface, cellX, cellY, landingAreaSeed(worldState.planet.width, cellX, cellY));
  updateLevelExtents(worldState);
  switchView(ship, grid, nx, ny, surfaceTile, nullptr);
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

// The planet under the craft, else the nearest (the first of equals).
static int nearestPlanet(const StarSystem& system, double x, double y) {
  int under = planetAt(system, roundInt(x), roundInt(y));
  if (under >= 0) return under;
  int first = std::max(0, int(system.sunCount));
  int end = std::min(first + std::max(0, int(system.planetCount)), 33);
  int best = -1;
  double bestDistance = 0;
  for (int i = first; i < end; ++i) {
    double d = distance(x, y, system.bodies[i].x, system.bodies[i].y);
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

namespace {
// Bookmarks read into the planets they lead to, again only when one changes.
struct BookmarkedPlanet {
  std::string path;
  bool leads = false;
  Body planet;
};
std::array<BookmarkedPlanet, 10> bookmarkedPlanets; // 1..9
bool buildingForBookmark = false; // the build ahead is a bookmarked planet's

const Body* nextBookmarkedPlanet(int32_t extent) {
  for (int d = 1; d <= 9; ++d) {
    BookmarkedPlanet& b = bookmarkedPlanets[size_t(d)];
    if (b.path != bookmarks.entries[size_t(d)]) {
      b.path = bookmarks.entries[size_t(d)];
      b.leads = pathPlanet(b.path, b.planet);
    }
    if (b.leads && !planetMapKept(b.planet, extent)) return &b.planet;
  }
  return nullptr;
}

// At rest with nothing being built, the maps of the bookmarked planets are
// built ahead one by one, each kept once finished.
void foreseeBookmarks(const Ship& ship, int32_t extent) {
  if (buildingForBookmark && !planetPrebuildRunning()) {
    cancelPlanetPrebuild(); // kept already: its full map need not stay
    buildingForBookmark = false;
  }
  if (ship.speed != 0 || planetPrebuildRunning() || !planetMapComplete()) return;
  if (const Body* next = nextBookmarkedPlanet(extent)) {
    prebuildPlanetMap(*next, extent);
    buildingForBookmark = true;
  }
}
} // namespace

void foreseeOrbitEntry(const Ship& ship) {
  keepCompletedPlanetMap();
  keepPrebuiltPlanetMap();
  const int32_t extent = worldState.interstellar.extent;
  if (worldState.level == SolarSystem) {
    const int i = nearestPlanet(worldState.starSystem, ship.x, ship.y);
    const Body* planet = i >= 0 ? &worldState.starSystem.bodies[i] : nullptr;
    if (planet && !planetMapKept(*planet, extent)) {
      prebuildPlanetMap(*planet, extent);
      buildingForBookmark = false;
      return;
    }
  } else if (!buildingForBookmark) {
    cancelPlanetPrebuild(); // an orbit entered has taken its map already
  }
  foreseeBookmarks(ship, extent);
}
