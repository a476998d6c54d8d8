/*
 * Pins how doubles become integers: nearest with ties to even, or floored, both clamped at the
 * type's limits, and a low-byte form that wraps instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/platform/rounding.h"

TEST(Rounding, NearestWithHalvesToEvenAndSaturation) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double value;
    int32_t rounded;
  };
  // Adding 0.5 to 0.49999999999999994 gives exactly 1.0 in a double, so a plain add-and-floor
  // would return 1 here, not 0.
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
  // Where roundTo clamps, this wraps: 256 is 0x100, whose low byte is 0, and -1 leaves 0xFF.
  EXPECT_EQ(roundLowByte(256.0), 0);
  EXPECT_EQ(roundLowByte(-1.0), 255);
  EXPECT_EQ(floorInt(-0.5), -1);
  EXPECT_EQ(floorInt(1e300), INT32_MAX);
}
