// The noise behind one planet-map cell, computed directly (any thread) or
// kept in small tables while the noise tables stay the same (main thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "noise/noise.h"
#include "world/tile.h"

// A planet's terrain classes by slot, as terrainClasses holds the current one's.
using TerrainClasses = std::array<Glyph, 21>;

// Elevation, temperature, humidity and vegetation: terrainTile's inputs.
struct TerrainSample {
  uint8_t elevation = 0, temperature = 0, humidity = 0, vegetation = 0;
};

// The planet shape the values depend on; the tables hold the rest.
struct PlanetShape {
  int32_t width = 0, height = 0; // both above 0
  int8_t kind = 0;               // a BodyKind: humidity and vegetation only on GaiaPlanet
};

// The temperature of map row `row` (already wrapped into 0..height-1) where
// the elevation is `elevation` and table-4 noise is `tn`: 0..255.
uint8_t planetTemperature(uint8_t tn, uint8_t elevation, int32_t row, int32_t height);

// (column, row) already wrapped into the map. Reads only the noise tables:
// safe on several threads at once while no table is rebuilt.
TerrainSample terrainSample(const PlanetShape& shape, int32_t column, int32_t row);
// The noise tables a planet's samples read, by NoiseTableId (elevation to
// temperature in use).
struct PlanetNoise {
  const NoiseTable* table[5] = {};
};
PlanetNoise sharedPlanetNoise(); // the tables fractalNoise reads

// terrainSample at (xs[i], row) for i below count, the row's samples together;
// the xs are whole columns inside the map. Any thread, over `noise`.
void terrainSampleRow(const PlanetNoise& noise, const PlanetShape& shape, const double* xs,
                      size_t count, int32_t row, TerrainSample* out);
// The same values, kept per cell in a direct-mapped table while tables 1 to 4
// and the shape stay the same. Main thread only.
TerrainSample keptTerrainSample(const PlanetShape& shape, int32_t column, int32_t row);

struct BandColour {
  uint8_t r = 0, g = 0, b = 0;
};
// A gas giant's bands at (x, y) already wrapped at `extent`. Any thread.
BandColour gasGiantBands(double x, double y, int32_t extent, uint8_t palette);
// gasGiantBands at (xs[i], y) for i below count, over `noise`. Any thread.
void gasGiantBandRow(const PlanetNoise& noise, const double* xs, double y, size_t count,
                     int32_t extent, uint8_t palette, BandColour* out);

// fractalNoise(x + phase, y + phase, 64, 64, 16, 5), kept per 64 x 64 cell
// while table 5 stays the same. Main thread only.
uint8_t shimmerNoise(int32_t x, int32_t y, uint16_t phase);

// Forgets every kept value (they would be recomputed anyway).
void resetPlanetSampleTables();
