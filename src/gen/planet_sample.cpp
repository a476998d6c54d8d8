// Planet-map noise and the tables that keep it. The water of the planet level
// is animated, so every frame asks again for each water cell's terrain and
// shimmer noise; keeping those values makes the frame a few lookups. A kept
// value is returned only for exactly the arguments and noise tables it was
// computed from, so no output can change.
#include "gen/planet_sample.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rounding.h"
#include "gen/star_system.h"
#include "noise/noise.h"

namespace {
// Direct-mapped by the low bits of the wrapped cell; the key sits beside it.
constexpr int keptSide = 128;

struct KeptSample {
  int32_t column = -1, row = -1; // -1: nothing kept (wrapped cells are never negative)
  TerrainSample value;
};

// What a kept sample depends on besides its cell.
struct SampleStamp {
  uint64_t generation = 0; // of the tables read: see terrainTables
  int32_t width = 0, height = 0;
  int8_t kind = 0;
};

// The shimmer repeats every 64 cells along each axis for whole, non-negative
// arguments (every octave's wrap size, 64 / s, is a whole even number), so one
// 64 x 64 table per generation serves every phase.
constexpr int shimmerSide = 64;

struct SampleTables {
  SampleStamp stamp;
  KeptSample kept[keptSide * keptSide];
  uint64_t shimmerGeneration = 0;
  bool shimmerKnown[shimmerSide * shimmerSide] = {};
  uint8_t shimmer[shimmerSide * shimmerSide] = {};
};

SampleTables tables;

// Terrain reads tables 1 to 4. Generations only grow, so their sum moves
// whenever any of them does.
uint64_t terrainTables() {
  return tableGeneration(elevationNoise) + tableGeneration(vegetationNoise) +
         tableGeneration(humidityNoise) + tableGeneration(temperatureNoise);
}

constexpr NoiseTableId shimmerTable = sparkleNoise;

bool sameStamp(const SampleStamp& a, const SampleStamp& b) {
  return a.generation == b.generation && a.width == b.width && a.height == b.height &&
         a.kind == b.kind;
}

// Of noise tables 1 to 3, those a gas giant's palette reads; palettes
// outside 1..6 read none and are black.
const bool* paletteReads(uint8_t palette) {
  static constexpr bool reads[7][4] = {{}, {0, 1, 1, 0}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                       {0, 1, 0, 1}, {0, 1, 1, 0}, {0, 1, 1, 0}};
  return reads[palette <= 6 ? palette : 0];
}

// A palette's colour from the bands of tables 1 to 3 (those it reads).
BandColour paletteColour(uint8_t palette, uint8_t one, uint8_t two, uint8_t three) {
  BandColour c;
  switch (palette) {
    case 1: c.r = one, c.g = two; break;
    case 2: c.r = one, c.b = three; break;
    case 3: c.g = two, c.b = three; break;
    case 4: c.r = c.g = one, c.b = three; break;
    case 5: c.r = c.b = one, c.g = two; break;
    case 6: c.r = one, c.g = c.b = two; break;
    default: break;
  }
  return c;
}
} // namespace

uint8_t planetTemperature(uint8_t tn, uint8_t elevation, int32_t row, int32_t height) {
  // 0 on the middle row, 1 on the top and bottom rows.
  double latitude = 2.0 * double(std::abs(height / 2 - row)) / height;
  return roundTo<uint8_t>((tn + (255 - elevation) - 4 * 255 * latitude + 1020) / 6);
}

// Here, beside planetTemperature, which it then inlines: the build calls it
// two million times for the largest planets.
TerrainSample terrainSample(const PlanetShape& shape, int32_t column, int32_t row) {
  const int32_t w = shape.width, h = shape.height;
  const double px = column, py = row;
  TerrainSample s;
  s.elevation = fractalNoise(px, py, w, h, 16, elevationNoise);
  uint8_t tn = fractalNoise(px, py, w, h, 8, temperatureNoise);
  s.temperature = planetTemperature(tn, s.elevation, row, h);
  if (shape.kind == GaiaPlanet) {
    s.vegetation = fractalNoise(px, py, w, h, 16, vegetationNoise);
    s.humidity = fractalNoise(px, py, w, h, 32, humidityNoise);
  }
  return s;
}

void terrainSampleRow(const PlanetNoise& noise, const PlanetShape& shape, const double* xs,
                      size_t count, int32_t row, TerrainSample* out) {
  const int32_t w = shape.width, h = shape.height;
  const double py = row;
  thread_local std::vector<uint8_t> values[4];
  for (std::vector<uint8_t>& v : values) v.resize(count);
  // Elevation and vegetation share their scale: one pass reads both tables.
  const NoiseTable* scale16[2] = {noise.table[elevationNoise], noise.table[vegetationNoise]};
  uint8_t* out16[2] = {values[0].data(), values[2].data()};
  fractalNoiseRows(scale16, shape.kind == GaiaPlanet ? 2 : 1, xs, py, count, w, h, 16, out16);
  fractalNoiseRow(*noise.table[temperatureNoise], xs, py, count, w, h, 8, values[1].data());
  if (shape.kind == GaiaPlanet)
    fractalNoiseRow(*noise.table[humidityNoise], xs, py, count, w, h, 32, values[3].data());
  for (size_t i = 0; i < count; ++i) {
    TerrainSample& s = out[i];
    s = TerrainSample();
    s.elevation = values[0][i];
    s.temperature = planetTemperature(values[1][i], s.elevation, row, h);
    if (shape.kind == GaiaPlanet) s.vegetation = values[2][i], s.humidity = values[3][i];
  }
}

TerrainSample keptTerrainSample(const PlanetShape& shape, int32_t column, int32_t row) {
  const SampleStamp now{terrainTables(), shape.width, shape.height, shape.kind};
  if (!sameStamp(tables.stamp, now)) {
    for (KeptSample& k : tables.kept) k = KeptSample();
    tables.stamp = now;
  }
  KeptSample& k = tables.kept[(column & (keptSide - 1)) * keptSide + (row & (keptSide - 1))];
  if (k.column != column || k.row != row) {
    k.value = terrainSample(shape, column, row);
    k.column = column;
    k.row = row;
  }
  return k.value;
}

BandColour gasGiantBands(double x, double y, int32_t extent, uint8_t palette) {
  const bool* read = paletteReads(palette);
  uint8_t band[4] = {};
  for (int t = 1; t <= 3; ++t)
    if (read[t]) band[t] = fractalNoise(x, y, extent, extent, 128, t);
  return paletteColour(palette, band[1], band[2], band[3]);
}

PlanetNoise sharedPlanetNoise() {
  PlanetNoise noise;
  for (int t = elevationNoise; t <= temperatureNoise; ++t)
    noise.table[t] = &noiseTable(t);
  return noise;
}

void gasGiantBandRow(const PlanetNoise& noise, const double* xs, double y, size_t count,
                     int32_t extent, uint8_t palette, BandColour* out) {
  const bool* read = paletteReads(palette);
  thread_local std::vector<uint8_t> bands[4];
  const NoiseTable* tables[3];
  uint8_t* outs[3];
  int n = 0;
  for (int t = 1; t <= 3; ++t) {
    bands[t].assign(count, 0);
    if (read[t]) tables[n] = noise.table[t], outs[n++] = bands[t].data();
  }
  // The bands share all but their tables: one pass reads both.
  fractalNoiseRows(tables, n, xs, y, count, extent, extent, 128, outs);
  for (size_t i = 0; i < count; ++i) out[i] = paletteColour(palette, bands[1][i], bands[2][i], bands[3][i]);
}

uint8_t shimmerNoise(int32_t x, int32_t y, uint16_t phase) {
  const int64_t sx = int64_t(x) + phase, sy = int64_t(y) + phase;
  // Negative arguments wrap by the remainder's sign, and past INT32_MAX the
  // lattice index saturates: neither repeats, so both take the plain call.
  if (sx < 0 || sy < 0 || sx > INT32_MAX || sy > INT32_MAX)
    return fractalNoise(double(x) + phase, double(y) + phase, 64, 64, 16, shimmerTable);
  if (tables.shimmerGeneration != tableGeneration(shimmerTable)) {
    std::memset(tables.shimmerKnown, 0, sizeof tables.shimmerKnown);
    tables.shimmerGeneration = tableGeneration(shimmerTable);
  }
  const int i = int(sx & (shimmerSide - 1)), j = int(sy & (shimmerSide - 1));
  const int k = i * shimmerSide + j;
  if (!tables.shimmerKnown[k]) {
    tables.shimmer[k] = fractalNoise(i, j, 64, 64, 16, shimmerTable);
    tables.shimmerKnown[k] = true;
  }
  return tables.shimmer[k];
}

void resetPlanetSampleTables() { tables = SampleTables(); }
