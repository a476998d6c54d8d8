// The guide mode's listing: the systems around a cell and, for each planet,
// the paths a newcomer can paste into the console.
#include "app/near.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/game.h"
#include "base/numbers.h"
#include "gen/planet.h"
#include "gen/star_system.h"
#include "gen/surface.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "noise/noise.h"

namespace {

// Planet-map cells searched either side of the map's centre for dry land.
constexpr int32_t landingSearch = 32;
constexpr int landingBuilds = 16; // landing areas built at most per planet
constexpr int32_t areaCentre = 64; // the landing area's middle cell, each axis
constexpr size_t shownArgument = 40;

std::string hexColour(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", unsigned(colour & 0xFFFFFFu));
  return text;
}

// An operand as one printable line, however long or strange it is.
std::string shown(const std::string& text) {
  std::string s;
  for (char c : text.substr(0, shownArgument)) s += (c >= ' ' && c <= '~') ? c : '?';
  return "\"" + s + (text.size() > shownArgument ? "...\"" : "\"");
}

int64_t squared(int64_t dx, int64_t dy) { return dx * dx + dy * dy; }

struct Landing {
  int32_t x = 0, y = 0; // the planet-map cell
  std::string terrain;  // of the landing area's middle cell
};

// The map's cells within landingSearch of its centre, nearest first.
std::vector<NearCell> centreCells(const Body& planet) {
  const int32_t cx = planet.width / 2, cy = planet.height / 2;
  std::vector<NearCell> cells;
  for (int32_t dy = -landingSearch; dy <= landingSearch; ++dy)
    for (int32_t dx = -landingSearch; dx <= landingSearch; ++dx) cells.push_back({cx + dx, cy + dy});
  std::stable_sort(cells.begin(), cells.end(), [cx, cy](NearCell a, NearCell b) {
    return squared(a.x - cx, a.y - cy) < squared(b.x - cx, b.y - cy);
  });
  return cells;
}

// The first map cell near the centre that is not water and whose landing
// area has dry ground in its middle, where a goto puts the pilot. Needs the
// planet set up as on entering its orbit.
bool findLanding(const Body& planet, Landing& landing) {
  int builds = 0;
  for (NearCell c : centreCells(planet)) {
    if (planetMapTile(c.x, c.y).top.name == "water") continue;
    if (++builds > landingBuilds) return false;
    SurfaceMap& area = worldState.surface;
    buildSurfaceMap(area, c.x, c.y, landingAreaSeed(planet.width, c.x, c.y));
    const Tile& middle = area.at(areaCentre, areaCentre);
    if ((middle.flags & tileSolid) || middle.top.name == "water") continue;
    landing = {c.x, c.y, middle.top.name.str()};
    return true;
  }
  return false;
}

// The number of the earlier planet on the same cell, whose paths the goto
// would take; -1 if this one is the first there.
int sharedCell(const StarSystem& s, int i) {
  const int first = planetAt(s, s.bodies[i].x, s.bodies[i].y);
  return first >= 0 && first != i ? first - s.sunCount + 1 : -1;
}

void describePlanet(const std::string& systemPath, int i, std::string& out) {
  const StarSystem& s = worldState.starSystem;
  const Body& b = s.bodies[i];
  out += "  planet " + std::to_string(i - s.sunCount + 1) + ": " + bodyKindNames[b.kind] +
         ", map width " + std::to_string(b.width) + "\n";
  if (int first = sharedCell(s, i); first > 0) {
    out += "    on the cell of planet " + std::to_string(first) + ", whose paths lead there\n";
    return;
  }
  const std::string orbit = systemPath + "#" + placePart(b.x, b.y) + "#-1,-1";
  out += "    orbit " + orbit + "\n";
  if (b.kind == GasGiant) return; // no surface to land on
  worldState.planet = b;
  setUpPlanet(worldState.planet);
  Landing landing;
  if (findLanding(worldState.planet, landing))
    out += "    land  " + orbit + "#" + placePart(landing.x, landing.y) + "#" +
           placePart(areaCentre, areaCentre) + " on " + landing.terrain + "\n";
  else
    out += "    no dry land near the middle of its map\n";
}

void describeSystem(const NearSystem& near, std::string& out) {
  // The nebula colour is read from the galaxy's tables.
  seedPermutationTables(worldState.interstellar.seed, levelNoiseTables);
  StarSystem& s = worldState.starSystem;
  buildStarSystem(s, near.cell.x, near.cell.y);
  char distance[32];
  std::snprintf(distance, sizeof distance, "%.1f", std::sqrt(double(near.squared)));
  const std::string path = placePart(near.cell.x, near.cell.y);
  // Into the system at its middle, where entering it puts the craft.
  const int32_t middle = s.size / 2;
  out += "\nsystem " + path + "#" + placePart(middle, middle) + "  distance " + distance + "\n";
  out += "  suns " + std::to_string(s.sunCount) + ":";
  for (int i = 0; i < s.sunCount; ++i) out += " " + hexColour(s.bodies[i].colour);
  out += "\n";
  if (s.planetCount == 0) out += "  no planets\n";
  for (int i = s.sunCount; i < s.sunCount + s.planetCount; ++i) describePlanet(path, i, out);
}

// The universe as start-up builds it before the first goto.
void freshUniverse() {
  resetGame();
  fillRampValues();
  buildStartUniverse();
}

} // namespace

bool readNearPath(const std::string& text, NearCell& cell) {
  Place place;
  if (!readPlace(text, place)) return false;
  cell = {place.cells[0].x, place.cells[0].y};
  return true;
}

std::string pathRefusal(const std::string& text) {
  return "Cannot read the path " + shown(text) + ": expected x,y parts joined by \"#\", such as " +
         startLocationPath;
}

bool readNearRadius(const std::string& text, int32_t& radius) {
  int32_t r = 0;
  if (text.empty() || text[0] == '-' || !readExactInteger(text, r) || r > nearMaxRadius) return false;
  radius = r;
  return true;
}

std::vector<NearSystem> nearSystems(NearCell centre, int32_t radius) {
  const int64_t extent = worldState.interstellar.extent;
  auto wrap = [extent](int64_t v) { return int32_t(((v % extent) + extent) % extent); };
  std::vector<NearSystem> found;
  for (int32_t dy = -radius; dy <= radius; ++dy)
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      if (squared(dx, dy) > int64_t(radius) * radius) continue;
      NearCell c{wrap(int64_t(centre.x) + dx), wrap(int64_t(centre.y) + dy)};
      if (starSystemMarker(c.x, c.y).symbol != 0) found.push_back({c, squared(dx, dy)});
    }
  std::sort(found.begin(), found.end(), [](const NearSystem& a, const NearSystem& b) {
    if (a.squared != b.squared) return a.squared < b.squared;
    return a.cell.y != b.cell.y ? a.cell.y < b.cell.y : a.cell.x < b.cell.x;
  });
  return found;
}

int runNear(const std::vector<std::string>& operands, std::string& out) {
  NearCell centre;
  int32_t radius = nearDefaultRadius;
  readNearPath(startLocationPath, centre);
  if (operands.size() > 2) {
    out += "--near takes a path and a radius, not also " + shown(operands[2]) + "\n";
    return 2;
  }
  if (!operands.empty() && !readNearPath(operands[0], centre)) {
    out += pathRefusal(operands[0]) + "\n";
    return 2;
  }
  if (operands.size() > 1 && !readNearRadius(operands[1], radius)) {
    out += "Cannot read the radius " + shown(operands[1]) + ": expected a whole number from 0 to " +
           std::to_string(nearMaxRadius) + "\n";
    return 2;
  }
  freshUniverse();
  const int32_t extent = worldState.interstellar.extent;
  centre = {wrapCoordinate(centre.x, extent), wrapCoordinate(centre.y, extent)};
  const std::vector<NearSystem> systems = nearSystems(centre, radius);
  out += "Star systems within " + std::to_string(radius) + " cells of " + placePart(centre.x, centre.y) +
         ", nearest first\n";
  for (const NearSystem& near : systems) describeSystem(near, out);
  return 0;
}
