// The one shared random sequence and the small helpers drawn from it.
#pragma once

#include <cstddef>
#include <cstdint>

void reseedRandom(double seed);
double uniformRandom(); // 0 <= u < 1
void resetRandom();     // back to a default-constructed generator
// One draw kept to its low 32 bits, as the ids of launched objects are made.
uint32_t randomWord();

int32_t randomInt(int32_t a, int32_t b);
// `count` draws of randomInt(a, b), in order, into `out`.
void randomInts(int32_t a, int32_t b, int32_t* out, size_t count);
double distance(double x1, double y1, double x2, double y2);
uint32_t jitterColour(uint32_t colour, int16_t amount);
