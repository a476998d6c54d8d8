/*
 * Checks rounding to the nearest integer, with halves going to the even neighbour, values out of
 * range clamped and NaN giving 0. Hand-picked values come first; then roundTo is compared with a
 * simple reference version over edge values and a fixed pseudo-random sequence, for seven integer
 * types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/rounding.h"

TEST(Rounding, NearestWithHalvesToEvenAndSaturation) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double value;
    int32_t rounded;
  };
  // 0.49999999999999994 is the largest double below one half; adding 0.5 and cutting off the
  // fraction would wrongly give 1.
  const Row rows[] = {
      {2.5, 2},          {3.5, 4},           {-1.5, -2},         {-2.5, -2},
      {0.49999999999999994, 0},               {1e10, INT32_MAX},  {-1e10, INT32_MIN},
      {inf, INT32_MAX},  {-inf, INT32_MIN},  {std::nan(""), 0},  {2147483646.5, 2147483646},
      {-2147483648.4, INT32_MIN},            {-0.5, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(roundInt(row.value), row.rounded);
  }
  EXPECT_EQ(roundInt64(9.3e18), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(roundInt64(-9.3e18), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(roundTo<uint8_t>(300.0), 255);
  EXPECT_EQ(roundTo<uint8_t>(-3.0), 0);
  // roundLowByte wraps where roundTo clamps: 256 becomes 0 here, not 255.
  EXPECT_EQ(roundLowByte(256.0), 0);
  EXPECT_EQ(roundLowByte(-1.0), 255);
  EXPECT_EQ(floorInt(-0.5), -1);
  EXPECT_EQ(floorInt(1e300), INT32_MAX);
}

namespace {
// The plain reading: nearbyint in the default mode, then saturation.
template <class Int>
Int plainRound(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);
  // The comparison must include equality: the largest int64_t turns into 2^63 as a double, one
  // more than the type holds, and casting that is undefined.
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(r);
}

template <class Int>
void expectPlainRounding(double value) {
  ASSERT_EQ(roundTo<Int>(value), plainRound<Int>(value)) << value;
}
} // namespace

// The fast path must agree with the plain reading everywhere: on ties, at
// each type's limits, and on reals of every magnitude.
TEST(Rounding, AgreesWithThePlainReadingForEveryTarget) {
  std::vector<double> values;
  for (double edge : {0.0, 127.5, 255.0, 32767.0, 2147483647.0, 4294967295.0, 0x1p52, 0x1p53,
                      0x1p62, 0x1p63, 0x1p64})
    for (double step : {-1.5, -1.0, -0.5, -0.25, 0.0, 0.25, 0.5, 1.0, 1.5}) {
      values.push_back(edge + step);
      values.push_back(-edge + step);
      // Near 2^53 and above, the small steps are lost in the addition, so nextafter supplies the
      // doubles that really lie next to each edge.
      values.push_back(std::nextafter(edge + step, 0.0));
      values.push_back(std::nextafter(edge + step, 1e300));
    }
  uint64_t state = 88172645463325252u; // xorshift: any fixed sequence will do
  for (int i = 0; i < 200000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    // The top 53 bits give a fraction from 0 to just below 1. The exponent runs from -4 to 65, so
    // magnitudes reach past the range of uint64_t.
    double unit = double(state >> 11) * 0x1p-53;
    int exponent = int(state % 70) - 4;
    double value = std::ldexp(unit, exponent) * (state & 1 ? -1 : 1);
    values.push_back(value);
    // Below 2^52 this is an exact tie, which random values would hardly ever hit.
    values.push_back(std::floor(value) + 0.5);
  }
  for (double v : values) {
    expectPlainRounding<int32_t>(v);
    expectPlainRounding<int64_t>(v);
    expectPlainRounding<uint8_t>(v);
    expectPlainRounding<uint16_t>(v);
    expectPlainRounding<uint32_t>(v);
    expectPlainRounding<int16_t>(v);
    expectPlainRounding<uint64_t>(v);
  }
}
