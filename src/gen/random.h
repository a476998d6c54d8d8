// The one shared random sequence and the small helpers drawn from it.
#pragma once

#include <cstdint>
#include <string>

#include "world/tile.h"

void reseedRandom(double seed);
double uniformRandom(); // 0 <= u < 1
void resetRandom();     // back to a default-constructed generator

int32_t randomInt(int32_t a, int32_t b);
double distance(double x1, double y1, double x2, double y2);
uint32_t jitterColour(uint32_t colour, int16_t amount);
void jitterTile(Tile& tile, int16_t amount);
std::string glyphKey(const Glyph& glyph); // "46120600": symbol, r, g, b
