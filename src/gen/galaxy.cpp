// The galaxy's density map and the galaxy-map and inter-stellar generators.
#include "gen/galaxy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/rounding.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/sources.h"

namespace {
// Counts randomly scattered stars into a density grid and makes the tiles of two levels.
// buildGalaxy draws 15000 points from the shared random sequence and fills galaxy.density;
// galaxyMapTile reads the grid through generatorSources.galaxy, so the build comes first.
// interstellarTile keeps no grid: it wraps the cell into the extent and takes ground and marker
// from noise there.
constexpr double degrees = 0.017453292519943; // degrees to radians, as the universe has it

// Interned once: a Name built from text looks the text up.
const Name noName;
const Name starsName("stars");
const Name lotsOfStarsName("lots of stars");
const Name emptinessName("emptiness");
const Name starSystemName("star system");

struct Point {
  float x, y;
};

// The angle grows with the radius, from 180 degrees at 10000 to 540 at 30000, which winds the
// arms. u3 picks one of two arms half a turn apart. The draws are separate statements because
// their order fixes which number each one gets.
void spiralArmPoints(std::vector<Point>& points) {
  for (int i = 0; i < 10000; ++i) {
    double u1 = uniformRandom();
    float r = static_cast<float>(u1 * 20000 + 10000);
    double u2 = uniformRandom();
    double u3 = uniformRandom();
    double u4 = uniformRandom();
    // Summed in double, kept as a single-precision angle.
    float a = static_cast<float>(double(r) / 20000 * 360 + u2 * 60 +
                                 (std::floor(u3 * 2) + 1) * 180 + u4 * 80 - 40);
    points.push_back({static_cast<float>(std::cos(a * degrees) * r),
                      static_cast<float>(std::sin(a * degrees) * r)});
  }
}

// The radius is uniform, not the area, so points crowd towards the centre.
void corePoints(std::vector<Point>& points) {
  for (int i = 0; i < 5000; ++i) {
    double r = uniformRandom() * 10000;
    double a = uniformRandom() * 360;
    points.push_back({static_cast<float>(std::cos(a * degrees) * r),
                      static_cast<float>(std::sin(a * degrees) * r)});
  }
}

// With buildGalaxy's scale the farthest point lands at -40 or 40 before the shift; the upper end
// would be cell 80 and is clamped to 79.
int32_t mapCell(float v, float scale) {
  int64_t c = floorTo<int64_t>(double(v) * double(scale)) + 40;
  return static_cast<int32_t>(std::clamp<int64_t>(c, 0, 79));
}
} // namespace

int32_t wrapCoordinate(int32_t v, int32_t extent) {
  // Most cells asked for already lie inside; they need no division.
  if (v >= 0 && v < extent) return v;
  // Formed in 64 bits: the product may pass 32 bits for a small extent.
  int64_t q = floorTo<int64_t>(double(v) / double(extent));
  // Floor rounds down for negatives too: v = -1 with extent 80 gives q = -1 and so 79.
  return static_cast<int32_t>(int64_t(v) - q * int64_t(extent));
}

void buildGalaxy(Galaxy& galaxy, double seed) {
  galaxy = Galaxy();
  // A seed of -1 continues the random sequence where it stands and leaves galaxy.seed at 0.
  if (seed != -1) {
    galaxy.seed = seed;
    reseedRandom(seed);
  }
  std::vector<Point> points;
  points.reserve(15000);
  spiralArmPoints(points);
  corePoints(points);
  float m = 0;
  for (const Point& p : points) m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
  float scale = static_cast<float>(80 / (double(m) * 2));
  for (const Point& p : points) {
    uint8_t& cell = galaxy.density[mapCell(p.x, scale)][mapCell(p.y, scale)];
    // Saturates, as a wrap to 0 would turn the fullest cell into an empty one.
    if (cell < 255) ++cell;
  }
}

// Density 1 gives brightness 120 and symbol 249, density 3 gives 160 and symbol 42, and from 8 on
// the brightness stays at 255.
Glyph galaxyCellGlyph(uint8_t density) {
  if (density == 0) return Glyph(0, 0, 0, 0, starsName);
  uint8_t brightness = static_cast<uint8_t>(std::min(255, density * 20 + 100));
  uint8_t symbol = brightness < 160 ? 249 : 42;
  return Glyph(symbol, brightness, brightness, brightness, lotsOfStarsName);
}

Tile galaxyMapTile(int32_t x, int32_t y) {
  const Galaxy& galaxy = *generatorSources.galaxy;
  uint8_t n = fractalNoise(x, y, 80, 80, 32, elevationNoise);
  uint8_t dust = static_cast<uint8_t>(roundInt(contrastCurve(n, 200, 0.99) * 0.333));
  Glyph ground(219, dust, dust, dust, noName);
  // 80 is let in because the array is 81 wide; cells off the map are never indexed and count as
  // density 0.
  bool onMap = x >= 0 && x <= 80 && y >= 0 && y <= 80;
  Glyph top = galaxyCellGlyph(onMap ? galaxy.density[x][y] : 0);
  return Tile(top, ground, 0, nullptr);
}

Tile interstellarTile(int32_t x, int32_t y) {
  int32_t s = generatorSources.interstellar->extent;
  int32_t ix = wrapCoordinate(x, s), iy = wrapCoordinate(y, s);
  double wx = ix, wy = iy;
  uint32_t v = contrastCurve(fractalNoise(wx, wy, s, s, 32, temperatureNoise), 100, 0.99);
  uint8_t channel[3];
  // v dims the three channels alike: noise 200 with v 128 gives 25600 >> 8 = 100.
  for (int t = 1; t <= 3; ++t) channel[t - 1] = uint8_t((fractalNoise(wx, wy, s, s, 64, t) * v) >> 8);
  Glyph ground(219, channel[0], channel[1], channel[2], noName);
  return Tile(starSystemMarker(ix, iy), ground, 0, nullptr);
}

Glyph starSystemGlyph(uint8_t m) {
  uint8_t symbol = m < 180 ? 249 : m < 200 ? 42 : 15;
  uint8_t level = static_cast<uint8_t>(std::min(255, m + 50));
  return Glyph(symbol, level, level, level, starSystemName);
}

Glyph starSystemMarker(int32_t x, int32_t y) {
  int32_t s = generatorSources.interstellar->extent;
  double wx = wrapCoordinate(x, s), wy = wrapCoordinate(y, s);
  // Only noise values divisible by 10 mark a system. The wrap above makes raw and already wrapped
  // coordinates agree.
  if (fractalNoise(wx, wy, s, s, 4, sparkleNoise) % 10 != 0)
    return Glyph(0, 0, 0, 0, emptinessName);
  return starSystemGlyph(fractalNoise(wx, wy, s, s, 4, starNoise));
}
