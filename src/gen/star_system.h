// Star systems: suns and planets built from an inter-stellar cell, and the
// generator of the solar-system level.
#pragma once

#include <cstdint>

#include "world/tile.h"

// A body's kind, kept in Body::kind; also the index of its name in bodyKindNames.
enum BodyKind : int8_t { Sun = 0, GasGiant = 1, RockyPlanet = 2, GaiaPlanet = 3 };

struct Body {
  double seed = 0; // planets: system seed * 100 + index; suns: 0
  uint8_t index = 0;
  int8_t kind = Sun; // a BodyKind
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0; // planet map size; suns 0
  uint32_t colour = 0;
  uint8_t radius = 1; // suns: glow radius
  uint8_t palette = 0; // gas giants: 1..6
};

struct StarSystem {
  int32_t x = 0, y = 0; // inter-stellar cell
  double seed = 0;
  int32_t size = 1024;
  int8_t sunCount = 0;
  int8_t planetCount = 0;
  Body bodies[33];
  uint32_t nebulaColour = 0;
};

extern const int8_t sunCountTable[32];
extern const int8_t planetCountTable[32];
extern const int32_t planetWidths[8];
extern const char* const bodyKindNames[4];

void buildStarSystem(StarSystem& system, int32_t x, int32_t y);
struct RandomSequence;
// The bodies buildStarSystem places, drawn from `sequence` instead of the
// shared one, with neither the nebula colour nor a noise table touched.
void drawStarSystemBodies(StarSystem& system, int32_t x, int32_t y, RandomSequence& sequence);
// Index in `bodies` of the first planet at cell (x, y); -1 if none. Suns do
// not count.
int planetAt(const StarSystem& system, int32_t x, int32_t y);
Tile starSystemTile(int32_t x, int32_t y);
Glyph distantStarGlyph(int32_t x, int32_t y);
Tile sunFlicker(Tile tile, int32_t x, int32_t y);
