// The shared random sequence, its integer draw and the colour jitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "noise/random.h"

namespace {
// The next draw of a fresh sequence from seed, after skipping `skip` draws.
double drawAfter(double seed, int skip) {
  // Reseeding discards the shared sequence's position, so a caller must take its own next draw
  // before calling this.
  reseedRandom(seed);
  for (int i = 0; i < skip; ++i) uniformRandom();
  return uniformRandom();
}

// The top 53 of 64 bits, scaled by 2^-53, fit a double exactly: the result runs from 0 to 1 -
// 2^-53 and can be compared with EXPECT_EQ.
double engineDraw(std::mt19937_64& engine) { return double(engine() >> 11) * 0x1p-53; }
} // namespace

TEST(SharedRandom, SeedsTheEngineWithTheRoundedSeed) {
  struct Row {
    double seed;
    uint64_t engineSeed;
  };
  // Negative seeds wrap modulo 2^64 after rounding, so -1.5 becomes -2 and then 2^64 - 2. NaN
  // seeds as 0.
  const Row rows[] = {
      {42, 42},         {1, 1},
      {2.5, 2},         {3.5, 4}, // halves to even
      {-1.5, uint64_t(-2)}, {-3, uint64_t(-3)},
      {16777221, 16777221}, {std::nan(""), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seed);
    std::mt19937_64 engine(row.engineSeed);
    reseedRandom(row.seed);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(uniformRandom(), engineDraw(engine));
  }
}

TEST(SharedRandom, ResetReturnsToADefaultEngine) {
  reseedRandom(99);
  uniformRandom();
  resetRandom();
  std::mt19937_64 engine;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(uniformRandom(), engineDraw(engine));
}

TEST(SharedRandom, DrawsLieInTheUnitInterval) {
  reseedRandom(7);
  double lowest = 1, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    double u = uniformRandom();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
  }
  EXPECT_LT(lowest, 0.001);
  EXPECT_GT(highest, 0.999);
}

TEST(RandomInt, CoversItsRangeAndNothingElse) {
  reseedRandom(3);
  std::set<int32_t> seen;
  for (int i = 0; i < 5000; ++i) {
    int32_t v = randomInt(-15, 15);
    ASSERT_GE(v, -15);
    ASSERT_LE(v, 15);
    seen.insert(v);
  }
  // From -15 to 15 with both ends included is 15 + 15 + 1 = 31 values.
  EXPECT_EQ(seen.size(), 31u);
}

TEST(RandomInt, ConsumesOneDrawEvenForASingleValue) {
  reseedRandom(11);
  EXPECT_EQ(randomInt(5, 5), 5);
  double next = uniformRandom();
  EXPECT_EQ(next, drawAfter(11, 1));
}

TEST(RandomInt, FollowsTheFloorFormulaAtTheInt32Extremes) {
  // b - a + 1 does not fit 32 bits here.
  const int32_t lo = std::numeric_limits<int32_t>::min();
  const int32_t hi = std::numeric_limits<int32_t>::max();
  for (int i = 0; i < 20; ++i) {
    // This leaves the sequence i + 1 draws in, so it is reseeded and i draws are skipped again to
    // let randomInt consume the same u.
    double u = drawAfter(5, i);
    reseedRandom(5);
    for (int k = 0; k < i; ++k) uniformRandom();
    int32_t v = randomInt(lo, hi);
    // The factor is 2^32, the count of int32 values. With u = 0.5 the floor is 2147483648, and
    // adding lo gives 0; the sum is done in 64 bits because the floor alone can exceed int32.
    EXPECT_EQ(v, int64_t(std::floor(u * 4294967296.0)) + lo);
  }
}

TEST(Distance, IsEuclidean) {
  struct Row {
    double x1, y1, x2, y2, expected;
  };
  const Row rows[] = {
      {0, 0, 3, 4, 5}, {3, 4, 0, 0, 5}, {-1, -1, 2, 3, 5}, {7, 7, 7, 7, 0}, {0, 0, 1, 1, std::sqrt(2.0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x2);
    EXPECT_EQ(distance(row.x1, row.y1, row.x2, row.y2), row.expected);
  }
}

TEST(JitterColour, ShiftsAllChannelsByOneClampedOffset) {
  struct Row {
    uint32_t colour;
    int16_t amount;
  };
  // An amount of 0 leaves only the offset 0, yet the draw must still be consumed.
  const Row rows[] = {{0xFF0A0A0A, 25}, {0x00FAFAFA, 25}, {0xFF0A64FA, 25}, {0xFF808080, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.colour);
    bool clampedLow = false, clampedHigh = false;
    for (double seed = 0; seed < 300; ++seed) {
      reseedRandom(seed);
      // The same seed before both calls makes d the offset that jitterColour has to apply.
      int32_t d = randomInt(-row.amount, row.amount);
      reseedRandom(seed);
      uint32_t out = jitterColour(row.colour, row.amount);
      double next = uniformRandom();
      EXPECT_EQ(next, drawAfter(seed, 1)); // exactly one draw
      // The top byte comes out as FF even for the row that goes in with 00.
      EXPECT_EQ(out >> 24, 0xFFu);
      for (int shift : {16, 8, 0}) {
        int32_t in = int32_t(row.colour >> shift & 0xFF);
        int32_t expected = std::clamp(in + d, 0, 255);
        EXPECT_EQ(int32_t(out >> shift & 0xFF), expected);
        clampedLow |= in + d < 0;
        clampedHigh |= in + d > 255;
      }
    }
    // A channel of 10 clamps only for d of -11 or less, and one of 250 only for d of 6 or more;
    // these checks prove the seeds reached such offsets.
    if (row.colour == 0xFF0A0A0A) {
      EXPECT_TRUE(clampedLow);
    }
    if (row.colour == 0x00FAFAFA) {
      EXPECT_TRUE(clampedHigh);
    }
  }
}
