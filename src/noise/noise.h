// Ten seeded permutation tables and the tileable lattice value noise summed
// over octaves that every picture of the universe is drawn from.
#pragma once

#include <cstdint>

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
uint8_t permutationEntry(int table, int entry); // entry 0..511
double latticeValue(int table, int entry);      // entry 0..255

double latticeNoise(double x, double y, double wrapWidth, double wrapHeight, int table);
uint8_t fractalNoise(double x, double y, double wrapWidth, double wrapHeight, double scale,
                     int table);
uint8_t contrastCurve(uint8_t v, double offset, double base);
