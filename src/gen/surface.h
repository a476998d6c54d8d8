// Landing areas: 128 x 128 cells built once from a planet-map cell and its
// eight neighbours, and the generator of the surface level.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "world/tile.h"

constexpr int surfaceSide = 129; // cells 0..128; column and row 128 stay empty

struct SurfaceMap {
  double seed = 0;
  int32_t x = 0, y = 0; // the planet-map cell the area magnifies
  int32_t width = 128, height = 128;
  std::vector<Tile> tiles = std::vector<Tile>(surfaceSide * surfaceSide); // x * 129 + y
  std::array<Tile, 10> neighbourTiles; // the map cells it spreads, keypad numbering 1..9

  Tile& at(int32_t x, int32_t y) { return tiles[size_t(x) * surfaceSide + y]; }
  const Tile& at(int32_t x, int32_t y) const { return tiles[size_t(x) * surfaceSide + y]; }
};

// Which neighbour (keypad number) cell (x, y) takes in fill pass 0..3 of
// buildSurfaceMap, before the revert and rock steps; four draws.
int surfaceNeighbourChoice(int pass, int32_t x, int32_t y);
void buildSurfaceMap(SurfaceMap& map, int32_t px, int32_t py, double seed);
// The seed of the landing area on map cell (x, y) of a planet `planetWidth`
// wide: a real, so every cell of the widest map has its own.
double landingAreaSeed(int32_t planetWidth, int32_t x, int32_t y);
Tile surfaceTile(int32_t x, int32_t y);
Tile surfaceBaseTile(int32_t x, int32_t y);
bool writeSurfaceTile(SurfaceMap& map, int32_t x, int32_t y, const Tile& tile);
