// The kept planet maps, most recently used last.
#include "gen/planet_cache.h"

#include <algorithm>
#include <memory>

#include "gen/planet_map_record.h"

namespace {
// One remembered map. The colours are immutable behind a shared pointer, so dropping the entry
// frees them only once no reader holds them.
struct KeptMap {
  PlanetMapKey key;
  std::shared_ptr<const std::vector<uint8_t>> rgb; // shared with a decoding in progress
};
std::vector<KeptMap> kept; // a few dozen at most: a plain list does
// Always the sum of the rgb sizes in `kept`. Whatever adds or removes an entry must adjust it too,
// or evictFor drops too much or too little.
size_t keptBytes = 0;

void evictFor(size_t bytes) {
  while (!kept.empty() && keptBytes + bytes > planetMapCacheLimit) {
    keptBytes -= kept.front().rgb->size();
    kept.erase(kept.begin());
  }
}

std::vector<KeptMap>::iterator find(const PlanetMapKey& key) {
  return std::find_if(kept.begin(), kept.end(), [&key](const KeptMap& m) { return m.key == key; });
}
} // namespace

PlanetMapKey planetMapKey(const Body& planet, int32_t extent) {
  // Filled by position, so the order must follow the struct's fields.
  return {planet.seed, planet.kind, planet.width, planet.height, planet.palette, extent};
}

bool operator==(const PlanetMapKey& a, const PlanetMapKey& b) {
  return a.seed == b.seed && a.kind == b.kind && a.width == b.width && a.height == b.height &&
         a.palette == b.palette && a.extent == b.extent;
}

// An entry with the same key goes first, so keys stay unique and its bytes don't push out other
// maps.
void keepPlanetMap(const PlanetMapKey& key, std::vector<uint8_t>&& rgb) {
  if (auto found = find(key); found != kept.end()) {
    keptBytes -= found->rgb->size();
    kept.erase(found);
  }
  // Checked before evicting: an oversized map would empty the list and still not fit.
  if (rgb.size() > planetMapCacheLimit) return;
  evictFor(rgb.size());
  keptBytes += rgb.size();
  kept.push_back({key, std::make_shared<const std::vector<uint8_t>>(std::move(rgb))});
}

bool planetMapKept(const PlanetMapKey& key) { return find(key) != kept.end(); }

std::shared_ptr<const std::vector<uint8_t>> keptPlanetMapColours(const Body& planet, int32_t extent) {
  auto found = find(planetMapKey(planet, extent));
  const size_t cells = size_t(planet.width / planetBlock) * size_t(planet.height / planetBlock);
  if (found == kept.end() || found->rgb->size() != cells * 3) return nullptr;
  // With A, B, C kept and A found, the list becomes B, C, A. `found` then points at B, hence
  // back() below.
  std::rotate(found, found + 1, kept.end()); // now the most recently used
  return kept.back().rgb;
}

size_t planetMapCacheBytes() { return keptBytes; }

void clearPlanetMapCache() {
  kept.clear();
  keptBytes = 0;
}
