// Real planets near the start location, found by scanning the star systems of
// the galaxy seed; the tests and the fuzz targets that travel share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gen/galaxy.h"
#include "gen/star_system.h"
#include "noise/noise.h"

namespace planetsearch {

constexpr int32_t startX = 4194312, startY = 4194292;

inline std::string cellText(int64_t x, int64_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

struct SystemPlanet {
  int32_t sx, sy; // inter-stellar cell of the system
  Body body;      // the planet as the system holds it
  std::string path() const { return cellText(sx, sy) + "#" + cellText(body.x, body.y); }
};

// The first planet within 40 cells of the start, by rows, that `want`
// accepts and a goto reaches (the first planet on its cell). Leaves the noise
// tables as the inter-stellar level needs them.
inline std::optional<SystemPlanet> findPlanetNearStart(bool (*want)(const Body&)) {
  std::optional<SystemPlanet> found;
  StarSystem system;
  for (int32_t y = startY - 40; y < startY + 40 && !found; ++y) {
    for (int32_t x = startX - 40; x < startX + 40 && !found; ++x) {
      seedPermutationTables(42.0, levelNoiseTables);
      if (starSystemMarker(x, y).symbol == 0) continue;
      buildStarSystem(system, x, y);
      for (int i = system.sunCount; i < system.sunCount + system.planetCount; ++i) {
        const Body& b = system.bodies[i];
        if (planetAt(system, b.x, b.y) == i && want(b)) {
          found = SystemPlanet{x, y, b};
          break;
        }
      }
    }
  }
  seedPermutationTables(42.0, levelNoiseTables);
  return found;
}

inline bool smallSolidPlanet(const Body& b) { return b.kind != GasGiant && b.height == 256; }
inline bool gasGiant(const Body& b) { return b.kind == GasGiant; }

} // namespace planetsearch
