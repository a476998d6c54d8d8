// The build-ahead policy of the planet maps: which map to have built before
// the craft enters an orbit.
#include "nav/foresight.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/rounding.h"
#include "gen/planet_map.h"
#include "gen/star_system.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "noise/random.h"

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

// Owned by the main thread, which runs every step; the build threads never
// see it.
struct Foresight {
  std::array<BookmarkedPlanet, 10> bookmarkedPlanets; // 1..9
  bool buildingForBookmark = false; // the build ahead is a bookmarked planet's
};
Foresight foresight;

const Body* nextBookmarkedPlanet(int32_t extent) {
  for (int d = 1; d <= 9; ++d) {
    BookmarkedPlanet& b = foresight.bookmarkedPlanets[size_t(d)];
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
  if (foresight.buildingForBookmark && !planetPrebuildRunning()) {
    cancelPlanetPrebuild(); // kept already: its full map need not stay
    foresight.buildingForBookmark = false;
  }
  if (ship.speed != 0 || planetPrebuildRunning() || !planetMapComplete()) return;
  if (const Body* next = nextBookmarkedPlanet(extent)) {
    prebuildPlanetMap(*next, extent);
    foresight.buildingForBookmark = true;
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
      foresight.buildingForBookmark = false;
      return;
    }
  } else if (!foresight.buildingForBookmark) {
    cancelPlanetPrebuild(); // an orbit entered has taken its map already
  }
  foreseeBookmarks(ship, extent);
}

void resetForesight() { foresight = Foresight(); }
