// Permutation tables and fractal noise.
//
// The octave is the hot loop of the game, so the tables are laid out for the
// lookup and a few shortcuts skip work; none of them may change a single
// output value: the arithmetic keeps the order of the plain formulas and
// tests/gen/noise_test.cpp checks it against a plain reading.
#include "noise/noise.h"

#include <cmath>
#include <cstring>

#include "base/bit_cast.h"
#include "base/rounding.h"
#include "noise/octave.h"
#include "noise/random.h"

double rampValues[256];

using namespace noise_detail;

namespace {
constexpr int tableCount = 11; // 1..10 in use; 0 stays empty and serves bad numbers

// The one store of permutation tables. Written by the main thread alone; a
// thread that builds part of a map reads copies of the tables it needs, or
// reads them while the main thread waits for it.
struct PermutationStore {
  // [table]: an octave reads one table only, so its entries lie together.
  NoiseTable tables[tableCount];
  uint64_t generation = 1; // moves with every table's
  uint64_t tableGenerations[tableCount] = {};
};
PermutationStore store;

// Held in single precision before it meets the double.
const double latticeFactor = static_cast<double>(0.507f);

const bool rampFilled = (fillRampValues(), true);

int tableIndex(int table) { return table >= 1 && table <= 10 ? table : 0; }

// For a normal v (every scale of 1 or more): no mantissa bits set.
inline bool isPowerOfTwo(double v) {
  return (bitCast<uint64_t>(v) & ((uint64_t(1) << 52) - 1)) == 0;
}

// The callers ask with a few (scale, wrap) pairs over and over: each pair's
// plan is made once and looked up after.
constexpr int keptPlans = 4;
thread_local OctavePlan plans[keptPlans];
thread_local int nextPlan = 0;

OctavePlan& keptPlan(double scale, double wrapWidth, double wrapHeight) {
  const uint64_t s = bitCast<uint64_t>(scale), w = bitCast<uint64_t>(wrapWidth),
                 h = bitCast<uint64_t>(wrapHeight);
  for (OctavePlan& plan : plans)
    if (plan.count != 0 && plan.scaleBits == s && plan.widthBits == w && plan.heightBits == h)
      return plan;
  OctavePlan& plan = plans[nextPlan];
  nextPlan = (nextPlan + 1) % keptPlans;
  makeOctavePlan(plan, scale, wrapWidth, wrapHeight);
  return plan;
}

} // namespace

double noise_detail::unplannedSum(const NoiseTable& table, double x, double y, double wrapWidth,
                                  double wrapHeight, double scale) {
  double sum = 0;
  for (double s = scale; s >= 1; s /= 2)
    sum = sum + s * octave(x / s, y / s, octaveWrap(wrapWidth / s), octaveWrap(wrapHeight / s),
                           table);
  return sum;
}

void noise_detail::makeOctavePlan(OctavePlan& plan, double scale, double wrapWidth,
                                  double wrapHeight) {
  plan.scaleBits = bitCast<uint64_t>(scale);
  plan.widthBits = bitCast<uint64_t>(wrapWidth);
  plan.heightBits = bitCast<uint64_t>(wrapHeight);
  // Every s is then a power of two, 1 / s is exact (and doubles exactly as s
  // halves), and the product rounds exactly like the quotient.
  plan.byInverse = isPowerOfTwo(scale);
  int k = 0;
  double inv = 1 / scale;
  plan.unmasked = true;
  for (double s = scale; s >= 1; s /= 2, inv *= 2, ++k) {
    if (k == maxPlannedOctaves) {
      plan.count = -1;
      return;
    }
    plan.size[k] = s;
    plan.inverse[k] = inv;
    plan.wrapX[k] = octaveWrap(octaveCoordinate(plan, k, wrapWidth));
    plan.wrapY[k] = octaveWrap(octaveCoordinate(plan, k, wrapHeight));
    plan.unmasked = plan.unmasked && !plan.wrapX[k].masked && !plan.wrapY[k].masked;
    plan.memoX[k] = plan.memoY[k] = CornerMemo{}; // index 0, its corners filled in here
    wrapCorners(0, plan.wrapX[k], plan.memoX[k].low, plan.memoX[k].high);
    wrapCorners(0, plan.wrapY[k], plan.memoY[k].low, plan.memoY[k].high);
  }
  plan.count = k;
}

void fillRampValues() {
  for (int i = 0; i < 256; ++i) rampValues[i] = i / 255.0 * 2 - 1;
}

void resetNoiseTables() {
  std::memset(&store.tables, 0, sizeof store.tables);
  ++store.generation;
  for (uint64_t& g : store.tableGenerations) ++g;
}

uint64_t noiseGeneration() { return store.generation; }

uint64_t tableGeneration(int table) { return store.tableGenerations[tableIndex(table)]; }

// Stores a table, moving the generations on only if anything changed: a
// level change rebuilds tables from the seeds they were built from before.
static void storeTable(int t, const NoiseTable& built) {
  if (std::memcmp(&store.tables[t], &built, sizeof built) == 0) return;
  std::memcpy(&store.tables[t], &built, sizeof built);
  ++store.generation;
  ++store.tableGenerations[t];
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
  NoiseTable built;
  drawNoiseTable(sharedRandom(), built);
  storeTable(t, built);
}

void drawNoiseTable(RandomSequence& sequence, NoiseTable& built) {
  uint8_t* p = built.permutation;
  for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) {
    // A draw that rounds to 256 selects entry 0.
    int j = roundInt(uniformFrom(sequence) * 256) & 255;
    uint8_t held = p[i];
    p[i] = p[j];
    p[j] = held;
  }
  for (int i = 0; i < 256; ++i) p[i + 256] = p[i];
  for (int i = 0; i < 256; ++i) built.latticeValues[i] = rampValues[p[i]] * latticeFactor;
  for (int k = 0; k < 512; ++k) built.cornerValues[k] = built.latticeValues[p[k]];
}

uint8_t permutationEntry(int table, int entry) {
  if (entry < 0 || entry >= 512) return 0;
  return store.tables[tableIndex(table)].permutation[entry];
}

double latticeValue(int table, int entry) {
  if (entry < 0 || entry >= 256) return 0;
  return store.tables[tableIndex(table)].latticeValues[entry];
}

const NoiseTable& noiseTable(int table) { return store.tables[tableIndex(table)]; }

double latticeNoise(double x, double y, double wrapWidth, double wrapHeight, int table) {
  return octave(x, y, octaveWrap(wrapWidth), octaveWrap(wrapHeight), store.tables[tableIndex(table)]);
}

uint8_t fractalNoise(double x, double y, double wrapWidth, double wrapHeight, double scale,
                     int table) {
  // No octave runs below 1; an infinite scale would never stop halving.
  if (!(scale >= 1) || std::isinf(scale)) return 127;
  const NoiseTable& t = store.tables[tableIndex(table)];
  OctavePlan& plan = keptPlan(scale, wrapWidth, wrapHeight);
  if (plan.count < 0) return finishSum(unplannedSum(t, x, y, wrapWidth, wrapHeight, scale), scale);
  return finishSum(plannedSum(plan, t, x, y), scale);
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
