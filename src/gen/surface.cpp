// Landing areas: the terrain of a planet-map cell and its neighbours spread
// over 128 x 128 cells, and the generator of the surface level.
#include "gen/surface.h"

#include <cstdlib>

#include "base/rounding.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "gen/planet.h"
#include "noise/random.h"
#include "gen/sources.h"

namespace {
const Name rockName("rock"), waterName("water");

// Distance from the centre (64, 64) to a corner of the area, plus a little.
constexpr double cornerDistance = 135.7645019808;

struct Pass {
  int32_t yFirst, yLast, xFirst, xLast;
  int vertical, horizontal, diagonal; // keypad numbers of the neighbours
  double revertChance;
};

// Row 64 and column 64 belong to two passes; the later one wins.
constexpr Pass passes[4] = {
    {0, 64, 0, 64, 8, 4, 7, 0.333},
    {0, 64, 64, 127, 8, 6, 9, 0.3},
    {64, 127, 0, 64, 2, 4, 1, 0.333},
    {64, 127, 64, 127, 2, 6, 3, 0.333},
};

// Planet-map cells wrap at powers of two that divide 2^32, so a step past
// the int32 range lands on the same map cell.
int32_t step(int32_t v, int32_t by) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(by));
}

void buildNeighbours(SurfaceMap& map, int32_t px, int32_t py) {
  static const int dx[10] = {0, -1, 0, 1, -1, 0, 1, -1, 0, 1};
  static const int dy[10] = {0, 1, 1, 1, 0, 0, 0, -1, -1, -1};
  map.neighbourTiles[0] = Tile();
  for (int k = 1; k <= 9; ++k) map.neighbourTiles[k] = planetMapTile(step(px, dx[k]), step(py, dy[k]));
}

// The weighted choice among the landing cell and three neighbours; four draws.
int chooseNeighbour(const Pass& pass, int32_t x, int32_t y) {
  double d = distance(x, y, 64, 64);
  const int candidates[4] = {5, pass.vertical, pass.horizontal, pass.diagonal};
  double weights[4];
  weights[0] = 1 - d / cornerDistance + uniformRandom() * 0.333;
  weights[1] = std::abs(y - 64) / 96.0 + uniformRandom() * 0.333;
  weights[2] = std::abs(x - 64) / 96.0 + uniformRandom() * 0.333;
  weights[3] = d / cornerDistance + uniformRandom() * 0.333;
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (weights[i] > weights[best]) best = i; // equal weights keep the earlier one
  return candidates[best];
}

// Keys, not glyphs: two glyphs with the same key count as the same terrain.
// Whether each neighbour's terrain differs from the base, asked once per area
// rather than once per cell: the key is text, and making it was a quarter of
// the build.
struct DiffersFromBase {
  bool neighbour[10];
};

DiffersFromBase differsFromBase(const SurfaceMap& map, const Tile& base) {
  const std::string baseKey = glyphKey(base.top);
  DiffersFromBase differs{};
  for (int k = 0; k < 10; ++k) differs.neighbour[k] = glyphKey(map.neighbourTiles[size_t(k)].top) != baseKey;
  return differs;
}

// The area noise of one row of a pass, evaluated together the first time a
// cell of the row asks (it draws nothing from the shared sequence, so when
// it is worked out does not matter); most rows ask for it.
struct RowNoise {
  const Pass& pass;
  int32_t y;
  bool ready = false;
  uint8_t values[65];
};

uint8_t areaNoiseAt(RowNoise& row, int32_t x) {
  if (!row.ready) {
    double xs[65];
    const int count = row.pass.xLast - row.pass.xFirst + 1;
    for (int k = 0; k < count; ++k) xs[k] = row.pass.xFirst + k;
    fractalNoiseRow(noiseTable(areaNoise), xs, row.y, size_t(count), 1024, 1024, 8, row.values);
    row.ready = true;
  }
  return row.values[x - row.pass.xFirst];
}

Tile areaCell(const SurfaceMap& map, RowNoise& row, int32_t x, const Tile& base,
              const DiffersFromBase& differs) {
  const Pass& pass = row.pass;
  const int chosen = chooseNeighbour(pass, x, row.y);
  Tile tile = map.neighbourTiles[size_t(chosen)];
  if (differs.neighbour[chosen]) {
    double u = uniformRandom();
    if (u < pass.revertChance || areaNoiseAt(row, x) < 100) tile = base;
  }
  if (tile.top.symbol == 46) {
    double u = uniformRandom();
    if (u > 0.95) {
      tile.top.symbol = 111;
      tile.top.name = rockName;
    } else if (u > 0.7) {
      tile.top.symbol = 44;
    }
  }
  return tile;
}

bool inArea(int32_t x, int32_t y) { return x >= 0 && x < surfaceSide && y >= 0 && y < surfaceSide; }

bool holds(const SurfaceMap& map, int32_t x, int32_t y) {
  return inArea(x, y) && map.tiles.size() == size_t(surfaceSide) * surfaceSide;
}
} // namespace

int surfaceNeighbourChoice(int pass, int32_t x, int32_t y) {
  if (pass < 0 || pass > 3) return 5;
  return chooseNeighbour(passes[pass], x, y);
}

double landingAreaSeed(int32_t planetWidth, int32_t x, int32_t y) {
  return double(planetWidth) * y + x;
}

void buildSurfaceMap(SurfaceMap& map, int32_t px, int32_t py, double seed) {
  map.seed = seed;
  map.x = px;
  map.y = py;
  map.width = 128;
  map.height = 128;
  map.tiles.assign(size_t(surfaceSide) * surfaceSide, Tile());
  // Seed -1 tells the table build to go on from the current draws; starting
  // from the seed itself first makes that area the same on every visit, and
  // for any other seed the table build reseeds to this very state anyway.
  reseedRandom(seed);
  buildPermutationTable(seed, areaNoise);
  reseedRandom(seed);
  buildNeighbours(map, px, py);
  Tile base = surfaceBaseTile(px, py);
  const DiffersFromBase differs = differsFromBase(map, base);
  for (const Pass& pass : passes)
    for (int32_t y = pass.yFirst; y <= pass.yLast; ++y) {
      RowNoise row{pass, y, false, {}};
      for (int32_t x = pass.xFirst; x <= pass.xLast; ++x) map.at(x, y) = areaCell(map, row, x, base, differs);
    }
  for (int32_t y = 0; y < 128; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      Tile& tile = map.at(x, y);
      jitterTile(tile, 35);
      if (tile.top.name == waterName) tile.flags |= tileSolid;
    }
  }
}

Tile surfaceTile(int32_t x, int32_t y) {
  const SurfaceMap& map = *generatorSources.surface;
  if (!holds(map, x, y)) return Tile();
  return map.at(x, y);
}

Tile surfaceBaseTile(int32_t x, int32_t y) {
  const Body& planet = *generatorSources.planet;
  int32_t w = planet.width, h = planet.height;
  if (w <= 0 || h <= 0) return Tile();
  double px = wrapCoordinate(x, w);
  int32_t row = wrapCoordinate(y, h);
  // The planet-map temperature with the elevation held at 130.
  uint8_t t = planetTemperature(fractalNoise(px, row, w, h, 8, temperatureNoise), 130, row, h);
  uint8_t m = planet.kind == GaiaPlanet ? fractalNoise(px, row, w, h, 32, humidityNoise) : 0;
  return terrainTile(130, t, m, 0);
}

bool writeSurfaceTile(SurfaceMap& map, int32_t x, int32_t y, const Tile& tile) {
  if (!holds(map, x, y)) return false;
  Tile& cell = map.at(x, y);
  if (cell.flags & tileSolid) return false;
  cell = tile;
  return true;
}
