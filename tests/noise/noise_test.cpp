// Permutation tables, the lattice octave, the octave sum and the contrast curve.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "base/rounding.h"
#include "noise/noise.h"
#include "noise/random.h"

namespace {
using Snapshot = std::vector<uint8_t>;

// Appends 512 entries a table, the 256 values and their mirror, so table t starts at (t - first) *
// 512 in the result.
Snapshot tables(int first, int last) {
  Snapshot s;
  for (int t = first; t <= last; ++t)
    for (int i = 0; i < 512; ++i) s.push_back(permutationEntry(t, i));
  return s;
}

// Puts the draw sequence, the ramp and the tables into a known state, since they are shared by the
// whole process and outlive a test. The ramp is filled before a test builds anything because a
// table's lattice values are taken from it.
void freshNoise() {
  resetRandom();
  fillRampValues();
  resetNoiseTables();
}

// The row b is looked up first and its entry shifts the column a. With a and b in 0..255 the sum
// reaches at most 510, which the mirrored second half of the table covers without a mask.
double corner(int a, int b, int t) { return latticeValue(t, permutationEntry(t, a + permutationEntry(t, b))); }

// The octave read plainly from its description, with no shortcut.
double plainOctave(double x, double y, double w, double h, int t) {
  // Rounding x - 0.5 picks the cell below x. A whole coordinate is a tie: 3 becomes 2.5 and gives
  // either cell 2 with fraction 1 or cell 3 with fraction 0, and both lead to the same corner.
  int64_t ix = roundInt(x - 0.5), iy = roundInt(y - 0.5);
  double fx = x - ix, fy = y - iy;
  // Written as a negated comparison so that not-a-number also becomes 1. This keeps the remainders
  // below from dividing by zero.
  if (!(w >= 1)) w = 1;
  if (!(h >= 1)) h = 1;
  int64_t wi = roundInt(w), hi = roundInt(h);
  // The remainder comes before the mask and keeps the sign of the dividend: -1 % 73 is -1, whose
  // low byte is 255. The far corner is wrapped on its own, so at width 73 cell 72 joins column 0.
  int x0 = int((ix % wi) & 255), x1 = int(((ix + 1) % wi) & 255);
  int y0 = int((iy % hi) & 255), y1 = int(((iy + 1) % hi) & 255);
  // Runs from 0 at f = 0 to 1 at f = 1 (6 - 15 + 10) and passes 0.5 halfway, so neighbouring cells
  // meet at their shared corners.
  auto fade = [](double f) { return f * f * f * (f * (6 * f - 15) + 10); };
  double sx = fade(fx), sy = fade(fy);
  double left = corner(x0, y0, t) + (corner(x0, y1, t) - corner(x0, y0, t)) * sy;
  double right = corner(x1, y0, t) + (corner(x1, y1, t) - corner(x1, y0, t)) * sy;
  return left + (right - left) * sx;
}

// Not-a-number coordinates give not-a-number results, which == would report as different.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

uint8_t plainFractal(double x, double y, double w, double h, double scale, int t) {
  double sum = 0;
  // Coordinates and wrap sizes shrink together, so each octave repeats over the same full-size
  // distance. Scale 6 runs octaves 6, 3 and 1.5, weighted by those sizes.
  for (double s = scale; s >= 1; s = s / 2) sum = sum + s * plainOctave(x / s, y / s, w / s, h / s, t);
  // A zero sum gives the middle value 127. At scale 128 the weights add up to 255, so the extreme
  // is 127 + 128 * 0.507 * 255 / 128, about 256.3, which leaves the byte range; the mask then
  // keeps the low byte, 0.
  return uint8_t(uint32_t(roundInt(128 * sum / scale + 127)) & 0xFF);
}
} // namespace

TEST(PermutationTables, EachIsAPermutationWithItsMirror) {
  freshNoise();
  buildPermutationTable(42, 0);
  for (int t = 1; t <= 10; ++t) {
    SCOPED_TRACE(t);
    std::array<int, 256> count{};
    // Counting 256 entries and finding every value exactly once rules out both gaps and
    // duplicates.
    for (int i = 0; i < 256; ++i) ++count[permutationEntry(t, i)];
    for (int v = 0; v < 256; ++v) ASSERT_EQ(count[v], 1) << "value " << v;
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(permutationEntry(t, i + 256), permutationEntry(t, i));
      // Exact equality needs the factor as a float widened to double; the double 0.507 is a
      // slightly different number.
      EXPECT_EQ(latticeValue(t, i), rampValues[permutationEntry(t, i)] * double(0.507f));
    }
  }
  EXPECT_EQ(rampValues[0], -1.0);
  EXPECT_EQ(rampValues[255], 1.0);
}

TEST(PermutationTables, DependOnlyOnTheSeedAndTheDrawOrder) {
  freshNoise();
  seedPermutationTables(42, 8);
  Snapshot first = tables(1, 8);
  // Moves the shared sequence elsewhere, so the next seeding passes only if it restarts the
  // sequence itself.
  reseedRandom(5);
  uniformRandom();
  seedPermutationTables(42, 8);
  EXPECT_EQ(tables(1, 8), first);
  seedPermutationTables(43, 8);
  EXPECT_NE(tables(1, 8), first);

  // -1 continues the sequence: the same tables as a restart right before.
  reseedRandom(42);
  seedPermutationTables(-1, 8);
  EXPECT_EQ(tables(1, 8), first);
  // Each table takes 256 draws: table 2 continues where table 1 stopped.
  reseedRandom(42);
  for (int i = 0; i < 256; ++i) uniformRandom();
  buildPermutationTable(-1, 2);
  // Elements 512 to 1023 of the snapshot are table 2 with its mirror.
  EXPECT_EQ(tables(2, 2), Snapshot(first.begin() + 512, first.begin() + 1024));
}

TEST(PermutationTables, ZeroBuildsAllTenAsOneSequence) {
  freshNoise();
  seedPermutationTables(17, 10);
  Snapshot ten = tables(1, 10);
  // Clears the tables so that the second build has to produce them; leftovers from the first would
  // otherwise match by themselves.
  resetNoiseTables();
  buildPermutationTable(17, 0);
  EXPECT_EQ(tables(1, 10), ten);
}

TEST(PermutationTables, TableNineFromOneIgnoresEarlierDraws) {
  freshNoise();
  buildPermutationTable(1.0, 9);
  Snapshot nine = tables(9, 9);
  // Rebuilds the other tables and then draws 1,000 more numbers, so the sequence stands somewhere
  // else before table 9 is built again.
  seedPermutationTables(42, 8);
  for (int i = 0; i < 1000; ++i) uniformRandom();
  buildPermutationTable(1.0, 9);
  EXPECT_EQ(tables(9, 9), nine);
}

TEST(PermutationTables, UnknownTableNumbersBuildAndDrawNothing) {
  freshNoise();
  seedPermutationTables(42, 10);
  Snapshot all = tables(1, 10);
  for (int t : {11, -1, 127, -128}) {
    SCOPED_TRACE(t);
    reseedRandom(9);
    buildPermutationTable(-1, t);
    // If the build had taken even one draw, this would be a later number than the first one after
    // the seed 9.
    double next = uniformRandom();
    reseedRandom(9);
    EXPECT_EQ(next, uniformRandom());
    EXPECT_EQ(tables(1, 10), all);
  }
  // The count is an 8-bit value: 256 builds nothing, 266 builds ten.
  resetNoiseTables();
  seedPermutationTables(42, 256);
  // Ten tables of 512 entries, all still zero after the reset.
  EXPECT_EQ(tables(1, 10), Snapshot(5120, 0));
  seedPermutationTables(42, 266);
  EXPECT_EQ(tables(1, 10), all);
}

TEST(LatticeNoise, RepeatsOverItsWrapSizes) {
  freshNoise();
  seedPermutationTables(42, 8);
  struct Row {
    double w, h;
  };
  const Row rows[] = {{73, 73}, {1024, 512}, {80, 80}, {8388608, 8388608}, {3, 300}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.w);
    for (double x : {3.0, 0.25, 17.5, 40.75})
      for (double y : {0.0, 2.625, 9.5}) {
        double v = latticeNoise(x, y, row.w, row.h, 4);
        // Equal up to the rounding of the fraction and of a cell boundary.
        EXPECT_NEAR(latticeNoise(x + row.w, y, row.w, row.h, 4), v, 1e-12);
        EXPECT_NEAR(latticeNoise(x, y + row.h, row.w, row.h, 4), v, 1e-12);
        // The bound is 0.507f widened to double, the largest size a corner can have; blending
        // between corners cannot go beyond it.
        EXPECT_LE(std::abs(v), 0.5070000290870667);
      }
  }
}

TEST(LatticeNoise, IsTheCornerValueAtWholeCoordinates) {
  freshNoise();
  seedPermutationTables(42, 8);
  struct Row {
    double x, y, w, h;
    int a, b; // the corner the cell maps to
  };
  // Columns and rows are the remainder, then the low byte: 300 % 1024 & 255 is 44, and 75 % 73 is
  // 2.
  const Row rows[] = {
      {3, 5, 1024, 1024, 3, 5},     {4, 7, 1024, 1024, 4, 7},
      {300, 2, 1024, 1024, 44, 2},  {75, 80, 73, 73, 2, 7},
      {-1, 0, 1024, 1024, 255, 0},  // remainder -1, low byte 255
      {-1, -2, 73, 73, 255, 254},   // sign of the dividend even when 73 does not divide 256
      {-74, 0, 73, 73, 255, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y << " wrap " << row.w);
    // A whole coordinate may land on the lower cell with fraction 1.
    EXPECT_DOUBLE_EQ(latticeNoise(row.x, row.y, row.w, row.h, 2), corner(row.a, row.b, 2));
  }
}

TEST(LatticeNoise, IsFlatAlongAnAxisWrappingAtOne) {
  freshNoise();
  seedPermutationTables(42, 3);
  // The last three sizes fail the "at least 1" check and count as 1. Every remainder is then 0,
  // both columns are the same, and the blend adds exactly nothing for any x.
  for (double w : {1.0, 0.4, -5.0, std::nan("")}) {
    SCOPED_TRACE(w);
    double v = latticeNoise(0.3, 4.7, w, 256, 1);
    for (double x : {1.1, 2.5, -7.9, 1000.25}) EXPECT_EQ(latticeNoise(x, 4.7, w, 256, 1), v);
  }
}

TEST(LatticeNoise, MatchesAPlainReadingEverywhere) {
  freshNoise();
  seedPermutationTables(42, 8);
  const double big = 4e9, nan = std::nan("");
  const double xs[] = {0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 255.5, 256.5, -256.5, 1e6 + 0.5,
                       2147483646.75, 2147483647.5, -2147483647.5, -2147483648.75, big, -big, nan};
  const double ws[] = {1, 2, 7, 73, 255, 256, 1024, 8388608, 0.5, 73.5, 74.5, nan, 1e12};
  for (double w : ws)
    for (double x : xs)
      for (double y : {0.25, -3.75, 100.5}) {
        SCOPED_TRACE(testing::Message() << x << " " << y << " wrap " << w);
        ASSERT_TRUE(same(latticeNoise(x, y, w, w, 5), plainOctave(x, y, w, w, 5)));
        // Swaps the coordinates so the edge values also go through the y axis, there with a wrap
        // of 73.
        ASSERT_TRUE(same(latticeNoise(y, x, w, 73, 5), plainOctave(y, x, w, 73, 5)));
      }
  reseedRandom(77);
  for (int i = 0; i < 20000; ++i) {
    double x = (uniformRandom() - 0.5) * 2e5, y = (uniformRandom() - 0.5) * 3e3;
    // Gives widths from 0 to just under 601, mostly fractional and now and then below 1.
    double w = std::floor(uniformRandom() * 600) + uniformRandom() * 2;
    ASSERT_EQ(latticeNoise(x, y, w, 1024, 7), plainOctave(x, y, w, 1024, 7)) << x << " " << y;
  }
}

TEST(FractalNoise, MatchesAPlainReadingForEveryScale) {
  freshNoise();
  seedPermutationTables(42, 8);
  const double scales[] = {1, 2, 3, 4, 8, 16, 32, 64, 128, 100, 1.5};
  const double wraps[] = {73, 80, 1024, 8388608};
  reseedRandom(3);
  for (double scale : scales)
    for (double w : wraps)
      for (int i = 0; i < 300; ++i) {
        // Covers x from -w/2 up to 3w/2, so points lie on both sides of the wrap. The odd width 73
        // shifts x by 36.5 and so puts it on halves.
        double x = std::floor(uniformRandom() * 2 * w) - w / 2, y = std::floor(uniformRandom() * w);
        SCOPED_TRACE(testing::Message() << "scale " << scale << " wrap " << w << " at " << x << "," << y);
        ASSERT_EQ(fractalNoise(x, y, w, w, scale, 3), plainFractal(x, y, w, w, scale, 3));
      }
}

// The shortcuts (rounding without a library call, 1 / s for power-of-two
// scales, masks for wraps that are multiples of 256) on real-valued points,
// ties among them, where a slip in any of them would show.
TEST(FractalNoise, MatchesAPlainReadingOnRandomRealPoints) {
  freshNoise();
  seedPermutationTables(7, 8);
  const double scales[] = {2, 8, 16, 32, 64, 128, 6, 24.5};
  const double wraps[] = {256, 512, 1024, 32768, 65536, 4194304, 300, 1000.5};
  reseedRandom(11);
  for (double scale : scales)
    for (double w : wraps)
      for (int i = 0; i < 4000; ++i) {
        double spread = i % 3 == 0 ? 1e3 : i % 3 == 1 ? 1e6 : 4e9;
        double x = (uniformRandom() - 0.5) * spread, y = (uniformRandom() - 0.5) * spread;
        // Every fourth point sits on halves of the scale, where rounding ties.
        if (i % 4 == 0) x = std::floor(x) + 0.5 * scale, y = std::floor(y) - 0.5 * scale;
        SCOPED_TRACE(testing::Message() << "scale " << scale << " wrap " << w << " at " << x << "," << y);
        // The height is half the width, so mixing up the two axes would show; a width of 256 also
        // pairs a multiple of 256 with a height of 128 that is not one.
        ASSERT_EQ(fractalNoise(x, y, w, w / 2, scale, 1 + i % 8), plainFractal(x, y, w, w / 2, scale, 1 + i % 8));
      }
}

TEST(NoiseGeneration, MovesOnWithEveryTableChange) {
  freshNoise();
  uint64_t before = noiseGeneration();
  buildPermutationTable(5, 3);
  uint64_t built = noiseGeneration();
  EXPECT_NE(built, before);
  EXPECT_EQ(noiseGeneration(), built); // reading changes nothing
  buildPermutationTable(5, 12); // no such table: nothing changed
  EXPECT_EQ(noiseGeneration(), built);
  uint64_t three = tableGeneration(3), four = tableGeneration(4);
  buildPermutationTable(5, 3); // the same seed builds the same table: no change
  EXPECT_EQ(noiseGeneration(), built);
  EXPECT_EQ(tableGeneration(3), three);
  buildPermutationTable(6, 3);
  EXPECT_NE(noiseGeneration(), built);
  EXPECT_NE(tableGeneration(3), three);
  EXPECT_EQ(tableGeneration(4), four);
  rampValues[7] = 0.125; // the table's values change though its order does not
  three = tableGeneration(3);
  buildPermutationTable(6, 3);
  EXPECT_NE(tableGeneration(3), three);
  fillRampValues();
  // Read after the ramp is refilled, so that only the reset can account for the change.
  built = noiseGeneration();
  resetNoiseTables();
  EXPECT_NE(noiseGeneration(), built);
  // Table 4 was never built here, yet the reset still moves its generation on.
  EXPECT_NE(tableGeneration(4), four);
}

TEST(FractalNoise, RunsNoOctaveBelowScaleOne) {
  freshNoise();
  seedPermutationTables(42, 8);
  const double inf = std::numeric_limits<double>::infinity();
  // An infinite scale stays infinite when halved, so plainFractal would never end on it; the
  // expected value is therefore the fixed middle, 127.
  for (double scale : {0.5, 0.999, 0.0, -0.0, -8.0, std::nan(""), inf}) {
    SCOPED_TRACE(scale);
    EXPECT_EQ(fractalNoise(10.5, 20.5, 1024, 1024, scale, 1), 127);
  }
}

TEST(FractalNoise, AnUnbuiltTableIsFlat) {
  freshNoise();
  seedPermutationTables(42, 8);
  // Table 10 exists but only eight were built; 0, 11 and -3 lie outside the table numbers 1 to 10.
  for (int t : {0, 10, 11, -3}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(fractalNoise(5, 9, 1024, 1024, 16, t), 127);
    EXPECT_EQ(latticeNoise(5.5, 9.5, 1024, 1024, t), 0.0);
  }
}

TEST(ContrastCurve, IsZeroUpToTheOffsetThenRises) {
  struct Row {
    int v;
    double offset, base;
    int expected;
  };
  // The exponent is v + offset - 255, at least 0. For 55 and 200 it is 0, giving 0; for 56 it is
  // 1, giving 255 * 0.01 = 2.55, rounded to 3.
  const Row rows[] = {
      {255, 200, 0.99, 221}, {255, 100, 0.99, 162}, {55, 200, 0.99, 0},  {155, 100, 0.99, 0},
      {56, 200, 0.99, 3},    {0, 300, 0.99, 93},    {255, 0, 0.99, 0},   {200, std::nan(""), 0.99, 0},
      {255, 1000, 0.99, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.v << " " << row.offset);
    EXPECT_EQ(contrastCurve(uint8_t(row.v), row.offset, row.base), row.expected);
  }
}

// Answers are kept per (offset, base); more pairs than are kept, taken in
// turn, must each still give the formula's value.
TEST(ContrastCurve, KeptAnswersMatchTheFormulaForEveryPair) {
  // Not-a-number never equals itself and -0.0 equals 0.0, so both test how a kept pair is
  // recognised. With three bases this makes 30 pairs.
  const double offsets[] = {200, 100, 0, 300, -5, 127.5, std::nan(""), -0.0, 0.0, 1e308};
  const double bases[] = {0.99, 0.5, 1.01};
  // Later rounds return to each pair after all the others have been used.
  for (int round = 0; round < 3; ++round)
    for (double base : bases)
      for (double offset : offsets)
        for (int v = 0; v < 256; ++v) {
          double e = v + offset - 255;
          // Also turns a not-a-number exponent into 0, where the power is 1 and the result 0.
          if (!(e >= 0)) e = 0;
          uint8_t want = roundLowByte(255 - 255 * std::pow(base, e));
          ASSERT_EQ(contrastCurve(uint8_t(v), offset, base), want) << v << " " << offset << " " << base;
        }
}
