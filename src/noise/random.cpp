// The shared random sequence and its helpers.
#include "noise/random.h"

#include <cmath>
#include <random>

#include "base/numbers.h"
#include "base/rounding.h"

namespace {
// Every draw of the program advances this one engine; reproducible places
// reseed it and then draw in a fixed order.
RandomSequence sharedSequence;

inline double nextUniform(RandomSequence& s = sharedSequence) {
  return static_cast<double>(s.engine() >> 11) * 0x1p-53;
}

inline int32_t drawInt(int32_t a, int32_t b, RandomSequence& s = sharedSequence) {
  // The span is formed in double: b - a + 1 overflows 32 bits at the extremes,
  // and every span of two int32 values is exact there.
  double span = static_cast<double>(b) - static_cast<double>(a) + 1.0;
  double u = nextUniform(s);
  return roundInt(std::floor(u * span) + static_cast<double>(a));
}
} // namespace

void reseedSequence(RandomSequence& sequence, double seed) {
  // Negative seeds keep their two's complement bits.
  sequence.engine.seed(static_cast<uint64_t>(roundInt64(seed)));
}

double uniformFrom(RandomSequence& sequence) { return nextUniform(sequence); }

void randomIntsFrom(RandomSequence& sequence, int32_t a, int32_t b, int32_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = drawInt(a, b, sequence);
}

void skipDraws(RandomSequence& sequence, uint64_t count) { sequence.engine.discard(count); }

RandomSequence& sharedRandom() { return sharedSequence; }

void reseedRandom(double seed) { reseedSequence(sharedSequence, seed); }

double uniformRandom() { return nextUniform(); }

void resetRandom() { sharedSequence = RandomSequence(); }

uint32_t randomWord() {
  return static_cast<uint32_t>(static_cast<uint64_t>(roundInt64(nextUniform() * 4294967395.0)));
}

int32_t randomInt(int32_t a, int32_t b) { return drawInt(a, b); }

void randomInts(int32_t a, int32_t b, int32_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = drawInt(a, b);
}

double distance(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1;
  double dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

uint32_t jitterColour(uint32_t colour, int16_t amount) {
  return jitterColourFrom(sharedSequence, colour, amount);
}

uint32_t jitterColourFrom(RandomSequence& sequence, uint32_t colour, int16_t amount) {
  int32_t d = drawInt(-int32_t(amount), amount, sequence);
  uint32_t r = clampChannel(int32_t((colour >> 16) & 0xFF) + d);
  uint32_t g = clampChannel(int32_t((colour >> 8) & 0xFF) + d);
  uint32_t b = clampChannel(int32_t(colour & 0xFF) + d);
  return 0xFF000000u | r << 16 | g << 8 | b;
}
