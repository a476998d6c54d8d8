// Location paths: writing the path of the current containers, reading a
// path strictly, and rebuilding the levels from a path.
#include "nav/location.h"

#include <algorithm>

#include "base/rounding.h"
#include "gen/galaxy.h"
#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/star_system.h"
#include "gen/surface.h"
#include "nav/levels.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "base/fields.h"
#include "base/numbers.h"
#include "world/transition.h"

std::string placePart(int64_t x, int64_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

std::string locationPath(const WorldState& state) {
  const std::string system = placePart(state.starSystem.x, state.starSystem.y);
  const std::string planet = system + "#" + placePart(state.planet.x, state.planet.y);
  const std::string area = planet + "#-1,-1#" + placePart(state.surface.x, state.surface.y);
  switch (state.level) {
    case SolarSystem: return system;
    case Orbit: return planet;
    case Planet: return planet + "#-1,-1";
    case Surface: return area;
    // The landing area and the cell of it the level was entered from, so
    // that the path leads back in.
    case Special: return area + "#" + placePart(state.special.x, state.special.y);
    default: return "";
  }
}

namespace {

// Deeper levels than Special do not exist; later parts are ignored.
constexpr int32_t deepestPart = Special;

// x is the number before the first ",", y the one after it; a missing
// number reads 0.
PlaceCell readPart(const std::string& part) {
  size_t comma = part.find(',');
  int32_t y = comma == std::string::npos ? 0 : leadingInteger(std::string_view(part).substr(comma + 1));
  return {leadingInteger(part), y};
}

bool readExactPart(std::string_view part, PlaceCell& cell) {
  size_t comma = part.find(',');
  return comma != std::string_view::npos && readExactInteger(part.substr(0, comma), cell.x) &&
         readExactInteger(part.substr(comma + 1), cell.y);
}

// The craft's cell on level i for the path's part `v`, brought into the
// level's range; an orbit's "-1,-1" is its middle.
PlaceCell partCell(int32_t i, PlaceCell v) {
  if (i == Orbit && (v.x == -1 || v.y == -1)) v.x = v.y = 512;
  return {levelCell(i, v.x, worldState.levelWidth[i]), levelCell(i, v.y, worldState.levelHeight[i])};
}

// Builds the records of level i entered from `cell`, the craft's cell on
// the level above, and puts the craft at part `v` as the level shows it,
// `cell` following it. The records come from the path alone, never from
// the craft. False, with nothing moved, if the part cannot be applied.
bool enterPart(int32_t i, PlaceCell v, PlaceCell& cell, Ship& ship, ViewGrid& grid) {
  if (!enterLevelRecords(i, cell.x, cell.y)) return false;
  updateLevelExtents(worldState); // the record of level i is in place now
  cell = partCell(i, v);
  ship.x = cell.x;
  ship.y = cell.y;
  showLevel(i, ship, grid);
  return true;
}

// The planet at `planetCell` of the system at `systemCell`, each taken into
// range as a goto takes it; false when there is none.
bool drawPathPlanet(PlaceCell systemCell, PlaceCell planetCell, Body& planet) {
  const int32_t extent = worldState.interstellar.extent;
  RandomSequence sequence;
  StarSystem bodies;
  drawStarSystemBodies(bodies, levelCell(Interstellar, systemCell.x, extent),
                       levelCell(Interstellar, systemCell.y, extent), sequence);
  const int i = planetAt(bodies, levelCell(SolarSystem, planetCell.x, bodies.size),
                         levelCell(SolarSystem, planetCell.y, bodies.size));
  if (i < 0) return false;
  planet = bodies.bodies[i];
  return true;
}

// starSystemMarker's test of whether a system stands on the cell, over the
// inter-stellar tables drawn privately.
bool systemAt(PlaceCell cell) {
  const InterstellarSpace& space = worldState.interstellar;
  RandomSequence sequence;
  reseedSequence(sequence, space.seed);
  NoiseTable table; // tables are drawn in order: the last one drawn is the sparkle table
  for (int t = 1; t <= sparkleNoise; ++t) drawNoiseTable(sequence, table);
  const double s = space.extent;
  const double x = wrapCoordinate(cell.x, space.extent), y = wrapCoordinate(cell.y, space.extent);
  uint8_t sparkle = 0;
  fractalNoiseRow(table, &x, y, 1, s, s, 4, &sparkle);
  return sparkle % 10 == 0;
}

} // namespace

bool readPlace(std::string_view text, Place& place) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);
  if (text.empty()) return false;
  Place read;
  for (;;) {
    if (read.parts == deepestPart) return false; // more parts than levels below the galaxy map
    const size_t end = text.find('#');
    if (!readExactPart(text.substr(0, end), read.cells[read.parts++])) return false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  place = read;
  return true;
}

bool placeLeadsIn(const Place& place) {
  if (place.parts >= SolarSystem && !systemAt(place.cells[0])) return false;
  Body planet;
  if (place.parts >= Orbit && !drawPathPlanet(place.cells[0], place.cells[1], planet)) return false;
  return place.parts < Surface || planet.kind != 1; // a gas giant has no ground
}

bool gotoPlace(const std::string& text, Ship& ship, ViewGrid& grid) {
  Place place;
  if (!readPlace(text, place) || !placeLeadsIn(place)) return false;
  return gotoLocation(text, ship, grid);
}

bool pathPlanet(const std::string& path, Body& planet) {
  std::string text = path;
  if (countFields(text, "#") < Orbit) return false;
  return drawPathPlanet(readPart(fieldAt(text, 1, "#")), readPart(fieldAt(text, 2, "#")), planet);
}

bool gotoLocation(const std::string& path, Ship& ship, ViewGrid& grid) {
  ship.speed = 0;
  ship.markerX = ship.markerY = -100;
  navigation.thrustersOnline = false;
  std::string text = path;
  const int32_t parts = std::min(countFields(text, "#"), deepestPart);
  // Every path starts in inter-stellar space, even one with no parts.
  ship.symbol.assign(1, char(levelEntry(Interstellar).symbol));
  levelBlend.previousGrid = grid;
  PlaceCell cell; // the inter-stellar records are entered from no cell
  for (int32_t i = 1; i <= parts; ++i) {
    const PlaceCell v = readPart(fieldAt(text, i, "#"));
    worldState.level = int8_t(i);
    worldState.changed = -1;
    updateLevelExtents(worldState);
    if (!enterPart(i, v, cell, ship, grid)) {
      worldState.level = int8_t(i - 1);
      updateLevelExtents(worldState);
      settleBuildMode(worldState.level);
      return false;
    }
  }
  if (parts > 0) settleBuildMode(worldState.level);
  levelBlend.transitionMask = noiseMask;
  return true;
}

std::string craftPath(const WorldState& state, int32_t cx, int32_t cy) {
  const std::string prefix = locationPath(state);
  const int level = state.level;
  const bool known = level >= 0 && level < levelCount;
  // A craft between the last cell and the edge rounds past it.
  const int32_t x = known ? levelCell(level, cx, state.levelWidth[level]) : cx;
  const int32_t y = known ? levelCell(level, cy, state.levelHeight[level]) : cy;
  const std::string cell = placePart(x, y);
  return prefix.empty() ? cell : prefix + "#" + cell;
}
