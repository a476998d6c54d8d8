// The one shared random sequence and the small helpers drawn from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

// A random sequence as a value: the shared one, or one a background build
// draws from in the shared one's place and hands back at the end.
struct RandomSequence {
  std::mt19937_64 engine;
};
void reseedSequence(RandomSequence& sequence, double seed); // as reseedRandom
double uniformFrom(RandomSequence& sequence);               // as uniformRandom
void randomIntsFrom(RandomSequence& sequence, int32_t a, int32_t b, int32_t* out, size_t count);
// Moves on as `count` draws of any of the helpers would: each takes one step.
void skipDraws(RandomSequence& sequence, uint64_t count);
// The one the game draws from. Main thread only.
RandomSequence& sharedRandom();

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
uint32_t jitterColourFrom(RandomSequence& sequence, uint32_t colour, int16_t amount);
