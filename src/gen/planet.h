// Planets: terrain classes, the coarse planet map shown from orbit, and the
// generators of the orbit and planet-map levels.
#pragma once

#include <cstdint>
#include <vector>

#include "gen/star_system.h"
#include "world/tile.h"

extern const uint8_t vegetationSymbols[20];

// [column][row] of 128 x 128 blocks of the current planet's map.
struct PlanetMap {
  int32_t columns = 0, rows = 0;
  std::vector<Tile> cells; // column-major: column * rows + row

  Tile& at(int32_t column, int32_t row) { return cells[size_t(column) * rows + row]; }
};

extern PlanetMap planetMap;

void createPlanetMapStore(); // start-up: 1025 x 1025 empty tiles
void resizePlanetMap(int32_t columns, int32_t rows);

void setUpPlanet(const Body& planet);
void buildTerrainClasses(double seed);
void buildPlanetMap(const Body& planet);

Tile orbitTile(int32_t x, int32_t y);
Tile planetRotation(Tile tile, int32_t x, int32_t y);
Tile planetMapTile(int32_t x, int32_t y);
Tile terrainTile(uint8_t elevation, uint8_t temperature, uint8_t humidity, uint8_t vegetation);
Tile gasGiantTile(int32_t x, int32_t y);
Tile waterShimmer(Tile tile, int32_t x, int32_t y);
void resetWaterShimmer();
