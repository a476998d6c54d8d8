// Permutation tables and fractal noise.
//
// The octave is the hot loop of the game, so the tables are laid out for the
// lookup and a few shortcuts skip work; none of them may change a single
// output value: the arithmetic keeps the order of the plain formulas and
// tests/gen/noise_test.cpp checks it against a plain reading.
#include "noise/noise.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bit_cast.h"
#include "base/rounding.h"
#include "noise/random.h"

double rampValues[256];

namespace {
constexpr int tableCount = 11; // 1..10 in use; 0 stays empty and serves bad numbers

// [table][entry]: an octave reads one table only, so its entries lie together.
struct PermutationStore {
  uint8_t permutation[tableCount][512];
  double latticeValues[tableCount][256];
  // latticeValues[t][permutation[t][k]] for k 0..511: the last two steps of
  // the corner lookup done once at build time.
  double cornerValues[tableCount][512];
};

PermutationStore store;
uint64_t generation = 1;                // moves with every table's
uint64_t tableGenerations[tableCount] = {};

// One table as it is about to be stored.
struct BuiltTable {
  uint8_t permutation[512];
  double latticeValues[256];
  double cornerValues[512];
};

// Held in single precision before it meets the double.
const double latticeFactor = static_cast<double>(0.507f);

const bool rampFilled = (fillRampValues(), true);

int tableIndex(int table) { return table >= 1 && table <= 10 ? table : 0; }

// Nearest, halves to even, saturating: roundInt with one range test in
// place of its four, which costs the octave a fifth of its time. Both round
// in the current mode, which the game never changes.
inline int32_t nearestInt(double v) {
  if (v > -2147483648.0 && v < 2147483647.0) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    // Adding and taking away 1.5 * 2^52 rounds any |v| < 2^51.
    constexpr double shifter = 6755399441055744.0;
    return static_cast<int32_t>((v + shifter) - shifter);
#endif
  }
  return roundInt(v); // out of range or NaN
}

// (i rem w) and 255 for i and i + 1, the remainder taking the sign of i.
inline void wrapCorners(int32_t i, int32_t w, uint32_t& low, uint32_t& high) {
  if ((w & 255) == 0) {
    // A multiple of 256 drops out of the low byte.
    low = static_cast<uint32_t>(i) & 255;
    high = (static_cast<uint32_t>(i) + 1) & 255;
    return;
  }
  int32_t r0 = i % w;
  int32_t r1;
  if (i >= 0) {
    r1 = r0 + 1 == w ? 0 : r0 + 1;
  } else if (r0 != 0) {
    r1 = r0 + 1;
  } else {
    r1 = w == 1 ? 0 : 1 - w; // i + 1 stays negative, one period short
  }
  low = static_cast<uint32_t>(r0) & 255;
  high = static_cast<uint32_t>(r1) & 255;
}

inline double fade(double f) { return f * f * f * (f * (f * 6 - 15) + 10); }

inline int32_t wrapSize(double w) {
  if (!(w >= 1)) w = 1; // below 1 or not a number
  return nearestInt(w);
}

// One octave over a valid table index.
inline double octave(double x, double y, double wrapWidth, double wrapHeight, int t) {
  int32_t ix = nearestInt(x - 0.5);
  int32_t iy = nearestInt(y - 0.5);
  double fx = x - ix;
  double fy = y - iy;
  uint32_t x0, x1, y0, y1;
  wrapCorners(ix, wrapSize(wrapWidth), x0, x1);
  wrapCorners(iy, wrapSize(wrapHeight), y0, y1);
  double sx = fade(fx);
  double sy = fade(fy);
  const uint8_t* p = store.permutation[t];
  const double* c = store.cornerValues[t];
  // The y index is looked up first and the x index added to it.
  double c00 = c[x0 + p[y0]], c01 = c[x0 + p[y1]];
  double c10 = c[x1 + p[y0]], c11 = c[x1 + p[y1]];
  double left = c00 + (c01 - c00) * sy;
  double right = c10 + (c11 - c10) * sy;
  return left + (right - left) * sx;
}

// For a normal v (every scale of 1 or more): no mantissa bits set.
inline bool isPowerOfTwo(double v) {
  return (bitCast<uint64_t>(v) & ((uint64_t(1) << 52) - 1)) == 0;
}
} // namespace

void fillRampValues() {
  for (int i = 0; i < 256; ++i) rampValues[i] = i / 255.0 * 2 - 1;
}

void resetNoiseTables() {
  std::memset(&store, 0, sizeof store);
  ++generation;
  for (uint64_t& g : tableGenerations) ++g;
}

uint64_t noiseGeneration() { return generation; }

uint64_t tableGeneration(int table) { return tableGenerations[tableIndex(table)]; }

// Stores a table, moving the generations on only if anything changed: a
// level change rebuilds tables from the seeds they were built from before.
static void storeTable(int t, const BuiltTable& built) {
  if (std::memcmp(store.permutation[t], built.permutation, sizeof built.permutation) == 0 &&
      std::memcmp(store.latticeValues[t], built.latticeValues, sizeof built.latticeValues) == 0 &&
      std::memcmp(store.cornerValues[t], built.cornerValues, sizeof built.cornerValues) == 0)
    return;
  std::memcpy(store.permutation[t], built.permutation, sizeof built.permutation);
  std::memcpy(store.latticeValues[t], built.latticeValues, sizeof built.latticeValues);
  std::memcpy(store.cornerValues[t], built.cornerValues, sizeof built.cornerValues);
  ++generation;
  ++tableGenerations[t];
}

void seedPermutationTables(double seed, int count) {
  if (seed != -1) reseedRandom(seed);
  int8_t last = static_cast<int8_t>(count);
  for (int t = 1; t <= last; ++t) buildPermutationTable(-1, t);
}

void buildPermutationTable(double seed, int table) {
  if (seed != -1) reseedRandom(seed);
  int8_t t = static_cast<int8_t>(table);
  if (t == 0) {
    seedPermutationTables(seed, 10);
    return;
  }
  if (t < 0 || t > 10) return; // no such table; nothing drawn
  BuiltTable built;
  uint8_t* p = built.permutation;
  for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) {
    // A draw that rounds to 256 selects entry 0.
    int j = roundInt(uniformRandom() * 256) & 255;
    uint8_t held = p[i];
    p[i] = p[j];
    p[j] = held;
  }
  for (int i = 0; i < 256; ++i) p[i + 256] = p[i];
  for (int i = 0; i < 256; ++i) built.latticeValues[i] = rampValues[p[i]] * latticeFactor;
  for (int k = 0; k < 512; ++k) built.cornerValues[k] = built.latticeValues[p[k]];
  storeTable(t, built);
}

uint8_t permutationEntry(int table, int entry) {
  if (entry < 0 || entry >= 512) return 0;
  return store.permutation[tableIndex(table)][entry];
}

double latticeValue(int table, int entry) {
  if (entry < 0 || entry >= 256) return 0;
  return store.latticeValues[tableIndex(table)][entry];
}

double latticeNoise(double x, double y, double wrapWidth, double wrapHeight, int table) {
  return octave(x, y, wrapWidth, wrapHeight, tableIndex(table));
}

uint8_t fractalNoise(double x, double y, double wrapWidth, double wrapHeight, double scale,
                     int table) {
  // No octave runs below 1; an infinite scale would never stop halving.
  if (!(scale >= 1) || std::isinf(scale)) return 127;
  int t = tableIndex(table);
  double sum = 0;
  if (isPowerOfTwo(scale)) {
    // Every s is then a power of two, 1 / s is exact (and doubles exactly as
    // s halves), and the product rounds exactly like the quotient.
    double inv = 1 / scale;
    for (double s = scale; s >= 1; s /= 2, inv *= 2)
      sum = sum + s * octave(x * inv, y * inv, wrapWidth * inv, wrapHeight * inv, t);
  } else {
    for (double s = scale; s >= 1; s /= 2)
      sum = sum + s * octave(x / s, y / s, wrapWidth / s, wrapHeight / s, t);
  }
  int32_t r = nearestInt(128 * sum / scale + 127);
  return static_cast<uint8_t>(static_cast<uint32_t>(r) & 0xFF);
}

namespace {
uint8_t plainContrast(uint8_t v, double offset, double base) {
  double e = v + offset - 255;
  if (!(e >= 0)) e = 0;
  return roundLowByte(255 - 255 * std::pow(base, e));
}

// The generators call the curve with a couple of fixed (offset, base) pairs
// for every cell, and a byte has only 256 values: each pair's answers are
// worked out once, by the same formula, and looked up after.
struct ContrastTable {
  uint64_t offset = 0, base = 0; // bit patterns: a NaN finds its own table
  bool filled = false;
  uint8_t value[256];
};
constexpr int contrastTables = 4;
thread_local ContrastTable contrast[contrastTables];
thread_local int contrastNext = 0;
} // namespace

uint8_t contrastCurve(uint8_t v, double offset, double base) {
  const uint64_t o = bitCast<uint64_t>(offset), b = bitCast<uint64_t>(base);
  for (const ContrastTable& t : contrast)
    if (t.filled && t.offset == o && t.base == b) return t.value[v];
  ContrastTable& t = contrast[contrastNext];
  contrastNext = (contrastNext + 1) % contrastTables;
  for (int i = 0; i < 256; ++i) t.value[i] = plainContrast(uint8_t(i), offset, base);
  t.offset = o;
  t.base = b;
  t.filled = true;
  return t.value[v];
}
