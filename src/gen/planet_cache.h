// Finished planet maps kept in a compact form, three bytes a cell, so that
// coming back to a planet costs no build. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gen/star_system.h"

// Every input a planet map depends on besides the seed's tables: maps are
// reused only when all of them match.
struct PlanetMapKey {
  double seed = 0;
  int8_t kind = 0;
  int32_t width = 0, height = 0;
  uint8_t palette = 0;
  int32_t extent = 0; // gas giants' band wrap
};
PlanetMapKey planetMapKey(const Body& planet, int32_t extent);
bool operator==(const PlanetMapKey& a, const PlanetMapKey& b);

inline constexpr size_t planetMapCacheLimit = size_t(32) << 20;

// `rgb`: each cell's colour, column-major as PlanetMap holds it. The least
// recently used maps go first when the bound would be passed.
void keepPlanetMap(const PlanetMapKey& key, std::vector<uint8_t>&& rgb);
bool planetMapKept(const PlanetMapKey& key);
// The kept colours of `planet`'s map, now the most recently used; null when
// none of its size is kept.
std::shared_ptr<const std::vector<uint8_t>> keptPlanetMapColours(const Body& planet, int32_t extent);
size_t planetMapCacheBytes();
void clearPlanetMapCache();
