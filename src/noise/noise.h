// Ten seeded permutation tables and the tileable lattice value noise summed
// over octaves that every picture of the universe is drawn from.
#pragma once

#include <cstddef>
#include <cstdint>

// One permutation table as an octave reads it.
struct NoiseTable {
  uint8_t permutation[512];
  double latticeValues[256];
  // latticeValues[permutation[k]] for k 0..511: the last two steps of the
  // corner lookup done once at build time.
  double cornerValues[512];
};

// The ten tables by what they feed. Every level reseeds tables 1..8 for its
// own pictures, so one table serves several levels; a name says what it
// gives where it is read.
enum NoiseTableId : int {
  elevationNoise = 1,   // planet elevation; galaxy red, inter-stellar gas, sun glow
  vegetationNoise = 2,  // planet vegetation; galaxy green, sun flicker
  humidityNoise = 3,    // planet humidity, orbit clouds; galaxy blue, star-system dust
  temperatureNoise = 4, // planet temperature; the galaxy's and inter-stellar brightness
  sparkleNoise = 5,     // water shimmer; inter-stellar emptiness
  starNoise = 6,        // the inter-stellar star systems
  areaNoise = 8,        // a landing area's build, a transition's noise mask
  marginNoise = 9,      // the margin starfield, built once at start-up
  unbuiltNoise = 10,    // never built: all zeros
};
constexpr int levelNoiseTables = 8; // 1..8, reseeded together by a level change

// Filled before main starts; every thread only reads it.
extern double rampValues[256];
void fillRampValues(); // once at start-up, before anything else (also done at static init)
void resetNoiseTables(); // every table back to all zeros, as before the first build
// Moves on whenever any table changes (a rebuild to the same contents is no
// change), so that a value computed from the tables can be kept while it
// stays the same.
uint64_t noiseGeneration();
uint64_t tableGeneration(int table); // the same for one table

// Tables are numbered 1..10; 10 is never built. A seed of -1 continues the
// shared random sequence instead of restarting it.
void seedPermutationTables(double seed, int count);
void buildPermutationTable(double seed, int table);
struct RandomSequence;
// One table as buildPermutationTable(-1, t) makes it, drawn from `sequence`
// and stored in `out` instead of the tables fractalNoise reads. Any thread.
void drawNoiseTable(RandomSequence& sequence, NoiseTable& out);
uint8_t permutationEntry(int table, int entry); // entry 0..511
double latticeValue(int table, int entry);      // entry 0..255

double latticeNoise(double x, double y, double wrapWidth, double wrapHeight, int table);
uint8_t fractalNoise(double x, double y, double wrapWidth, double wrapHeight, double scale,
                     int table);
// The table fractalNoise reads for `table` (an unbuilt or unknown one is all zeros).
const NoiseTable& noiseTable(int table);

// out[k] = fractalNoise(xs[k], y, wrapWidth, wrapHeight, scale) over `table`,
// for k below count: a row of samples sharing y, evaluated together.
void fractalNoiseRow(const NoiseTable& table, const double* xs, double y, size_t count,
                     double wrapWidth, double wrapHeight, double scale, uint8_t* out);
// The same over several tables at once (all but the lookups shared): out[t][k]
// from tables[t].
void fractalNoiseRows(const NoiseTable* const* tables, int tableCount, const double* xs, double y,
                      size_t count, double wrapWidth, double wrapHeight, double scale,
                      uint8_t* const* out);
// The batch path rows take: the widest the CPU has unless one is chosen.
enum class NoiseBatchPath { Best, Plain, Sse2, Avx2 };
// False, and nothing changed, when this build or CPU lacks the path.
bool useNoiseBatchPath(NoiseBatchPath path);
NoiseBatchPath noiseBatchPath(); // the one in use, never Best

uint8_t contrastCurve(uint8_t v, double offset, double base);
