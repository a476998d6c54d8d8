// The batch rows (plain, SSE2, AVX2) against fractalNoise, sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "noise/noise.h"
#include "noise/random.h"

namespace {
struct PathChoice {
  NoiseBatchPath path;
  const char* name;
};
const PathChoice paths[] = {{NoiseBatchPath::Plain, "Plain"},
                            {NoiseBatchPath::Sse2, "Sse2"},
                            {NoiseBatchPath::Avx2, "Avx2"}};

void PrintTo(const PathChoice& choice, std::ostream* os) { *os << choice.name; }

class NoiseBatch : public testing::TestWithParam<PathChoice> {
 protected:
  void SetUp() override {
    resetRandom();
    fillRampValues();
    resetNoiseTables();
    seedPermutationTables(7, 8);
    if (!useNoiseBatchPath(GetParam().path)) GTEST_SKIP() << GetParam().name << " not available here";
    ASSERT_EQ(noiseBatchPath(), GetParam().path);
  }
  void TearDown() override { useNoiseBatchPath(NoiseBatchPath::Best); }

  // One row against fractalNoise at every sample.
  static void expectRow(const std::vector<double>& xs, double y, double w, double h, double scale,
                        int table) {
    std::vector<uint8_t> out(xs.size());
    fractalNoiseRow(noiseTable(table), xs.data(), y, xs.size(), w, h, scale, out.data());
    for (size_t i = 0; i < xs.size(); ++i)
      ASSERT_EQ(out[i], fractalNoise(xs[i], y, w, h, scale, table))
          << "x " << xs[i] << " y " << y << " wrap " << w << "," << h << " scale " << scale;
  }
};

// Random rows of random lengths (so every lane and the tail are used), every
// fourth point on a rounding tie of its scale, near and far from the origin,
// and both signs.
TEST_P(NoiseBatch, MatchesFractalNoiseOnRandomRows) {
  const double scales[] = {1, 2, 8, 16, 32, 128, 6, 24.5};
  const double wraps[] = {256, 512, 8192, 65536, 8388608, 1000, 1000.5, 73, 3, 1};
  reseedRandom(11);
  for (double scale : scales)
    for (double w : wraps)
      for (int row = 0; row < 24; ++row) {
        const double spread = row % 3 == 0 ? 1e3 : row % 3 == 1 ? 1e6 : 4e9;
        std::vector<double> xs(size_t(1 + randomInt(0, 40)));
        for (size_t i = 0; i < xs.size(); ++i) {
          double x = (uniformRandom() - 0.5) * spread;
          xs[i] = i % 4 == 0 ? std::floor(x) + 0.5 * scale : x;
        }
        double y = (uniformRandom() - 0.5) * spread;
        if (row % 2) y = std::floor(y) - 0.5 * scale;
        expectRow(xs, y, w, w / 2, scale, 1 + row % 8);
      }
}

// Lattice indices at and past the 32-bit range (the lanes leave the fast
// rounding), not-a-number coordinates, and wraps that round, saturate or
// are not numbers.
TEST_P(NoiseBatch, MatchesFractalNoiseAtTheEdges) {
  const double nan = std::nan("");
  const std::vector<double> xs = {0,   0.5,          -0.5,         1.5,          -1.5,
                                  2.5, 2147483646.5, 2147483647.5, 2147483648.5, -2147483647.5,
                                  -2147483648.5, -2147483649.5, 4e9, -4e9,       nan,
                                  1e300, -1e300,  255.5, 256.5, -256.5, 1e6 + 0.5};
  const double wraps[] = {1, 2, 7, 255, 256, 1000, 0.5, 73.5, 74.5, nan, 1e12, 3e9, -5};
  for (double w : wraps)
    for (double y : {0.25, -3.75, 100.5, 2147483647.5, nan})
      for (double scale : {1.0, 2.0, 16.0, 3.0, 0.5, nan}) expectRow(xs, y, w, 1024, scale, 5);
}

// Scales past the planned octaves, and a table never built.
TEST_P(NoiseBatch, MatchesFractalNoiseForHugeScalesAndEmptyTables) {
  const std::vector<double> xs = {1.5, 77.25, 1e5, -3.5, 8e6};
  expectRow(xs, 9.5, 8388608, 8388608, std::ldexp(1.0, 70), 2);
  expectRow(xs, 9.5, 1000, 1000, std::ldexp(1.0, 70) * 1.5, 2);
  expectRow(xs, 9.5, 1000, 1000, 16, 10);
}

// Several tables in one pass share everything but their lookups: each must
// still be its own table's noise, for one to six tables (past four, in turns).
TEST_P(NoiseBatch, SeveralTablesAtOnceAreEachTheirOwn) {
  reseedRandom(5);
  fractalNoiseRows(nullptr, 0, nullptr, 0, 5, 1000, 1000, 16, nullptr); // no table: nothing read
  for (int tables = 1; tables <= 6; ++tables)
    for (double w : {8388608.0, 1000.0, 73.0})
      for (double scale : {128.0, 16.0, 6.0}) {
        std::vector<double> xs(size_t(1 + randomInt(0, 30)));
        for (double& x : xs)
          x = std::floor((uniformRandom() - 0.5) * 4 * w) + (uniformRandom() < 0.3 ? 0.5 : 0);
        const double y = std::floor(uniformRandom() * w) + 0.5;
        std::vector<const NoiseTable*> from;
        std::vector<std::vector<uint8_t>> out(size_t(tables), std::vector<uint8_t>(xs.size()));
        std::vector<uint8_t*> to;
        for (int t = 0; t < tables; ++t)
          from.push_back(&noiseTable(8 - t)), to.push_back(out[size_t(t)].data());
        fractalNoiseRows(from.data(), tables, xs.data(), y, xs.size(), w, w, scale, to.data());
        for (int t = 0; t < tables; ++t)
          for (size_t i = 0; i < xs.size(); ++i)
            ASSERT_EQ(out[size_t(t)][i], fractalNoise(xs[i], y, w, w, scale, 8 - t))
                << tables << " tables, table " << 8 - t << " x " << xs[i] << " wrap " << w
                << " scale " << scale;
      }
}

INSTANTIATE_TEST_SUITE_P(Paths, NoiseBatch, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<PathChoice>& info) {
                           return std::string(info.param.name);
                         });
} // namespace
