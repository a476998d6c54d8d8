// Planet-map noise: the samples behind the terrain and a gas giant's bands.
#include "gen/planet_sample.h"

#include "gen/noise.h"
#include "gen/planet.h"

TerrainSample terrainSample(const PlanetShape& shape, int32_t column, int32_t row) {
  const int32_t w = shape.width, h = shape.height;
  const double px = column, py = row;
  TerrainSample s;
  s.elevation = fractalNoise(px, py, w, h, 16, 1);
  uint8_t tn = fractalNoise(px, py, w, h, 8, 4);
  s.temperature = planetTemperature(tn, s.elevation, row, h);
  if (shape.kind == 3) {
    s.vegetation = fractalNoise(px, py, w, h, 16, 2);
    s.humidity = fractalNoise(px, py, w, h, 32, 3);
  }
  return s;
}

BandColour gasGiantBands(double x, double y, int32_t extent, uint8_t palette) {
  auto band = [&](int table) { return fractalNoise(x, y, extent, extent, 128, table); };
  BandColour c;
  switch (palette) {
    case 1: c.r = band(1), c.g = band(2); break;
    case 2: c.r = band(1), c.b = band(3); break;
    case 3: c.g = band(2), c.b = band(3); break;
    case 4: c.r = c.g = band(1), c.b = band(3); break;
    case 5: c.r = c.b = band(1), c.g = band(2); break;
    case 6: c.r = band(1), c.g = c.b = band(2); break;
    default: break;
  }
  return c;
}
