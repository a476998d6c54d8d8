// The shared random sequence and its helpers.
#include "noise/random.h"

#include <cmath>
#include <random>

#include "base/rounding.h"

namespace {
// Every draw of the program advances this one engine; reproducible places
// reseed it and then draw in a fixed order.
std::mt19937_64 sharedSequence;

uint8_t clampChannel(int32_t value) {
  if (value <= 0) return 0;
  if (value >= 255) return 255;
  return static_cast<uint8_t>(value);
}

inline double nextUniform() { return static_cast<double>(sharedSequence() >> 11) * 0x1p-53; }

inline int32_t drawInt(int32_t a, int32_t b) {
  // The span is formed in double: b - a + 1 overflows 32 bits at the extremes,
  // and every span of two int32 values is exact there.
  double span = static_cast<double>(b) - static_cast<double>(a) + 1.0;
  double u = nextUniform();
  return roundInt(std::floor(u * span) + static_cast<double>(a));
}
} // namespace

void reseedRandom(double seed) {
  // Negative seeds keep their two's complement bits.
  sharedSequence.seed(static_cast<uint64_t>(roundInt64(seed)));
}

double uniformRandom() { return nextUniform(); }

void resetRandom() { sharedSequence = std::mt19937_64(); }

int32_t randomInt(int32_t a, int32_t b) { return drawInt(a, b); }

void randomInts(int32_t a, int32_t b, int32_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = drawInt(a, b);
}

void shiftGlyph(Glyph& glyph, int32_t d) {
  glyph.r = clampChannel(glyph.r + d);
  glyph.g = clampChannel(glyph.g + d);
  glyph.b = clampChannel(glyph.b + d);
}

double distance(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1;
  double dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

uint32_t jitterColour(uint32_t colour, int16_t amount) {
  int32_t d = randomInt(-int32_t(amount), amount);
  uint32_t r = clampChannel(int32_t((colour >> 16) & 0xFF) + d);
  uint32_t g = clampChannel(int32_t((colour >> 8) & 0xFF) + d);
  uint32_t b = clampChannel(int32_t(colour & 0xFF) + d);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

void jitterTile(Tile& tile, int16_t amount) {
  // An empty layer costs no draw, so the draws depend on which layers exist.
  if (tile.top.symbol != 0) shiftGlyph(tile.top, randomInt(-int32_t(amount), amount));
  if (tile.ground.symbol != 0) shiftGlyph(tile.ground, randomInt(-int32_t(amount), amount));
}

std::string glyphKey(const Glyph& glyph) {
  return std::to_string(glyph.symbol) + std::to_string(glyph.r) + std::to_string(glyph.g) +
         std::to_string(glyph.b);
}
