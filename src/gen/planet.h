// Planets: terrain classes, the terrain they make, and the generator of the
// planet-map level. The coarse map seen from orbit is behind planet_map.h.
#pragma once

#include <cstdint>

#include "gen/planet_sample.h"
#include "gen/star_system.h"
#include "world/tile.h"

extern const uint8_t vegetationSymbols[20];

void setUpPlanet(const Body& planet);
void buildTerrainClasses(double seed); // seed -1 continues the shared sequence
struct RandomSequence;
// The classes buildTerrainClasses(-1) draws, from `sequence` into `out`. Any thread.
void drawTerrainClasses(RandomSequence& sequence, TerrainClasses& out);
Tile planetMapTile(int32_t x, int32_t y);
Tile terrainTile(uint8_t elevation, uint8_t temperature, uint8_t humidity, uint8_t vegetation);
// The same over any planet's classes (terrainTile reads the current planet's).
Tile terrainTile(const TerrainClasses& classes, uint8_t elevation, uint8_t temperature,
                 uint8_t humidity, uint8_t vegetation);
Tile gasGiantTile(int32_t x, int32_t y);
Tile waterShimmer(Tile tile, int32_t x, int32_t y);
void resetWaterShimmer();
uint16_t waterShimmerPhase(); // 0..63
