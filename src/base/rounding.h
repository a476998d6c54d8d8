// The one way a real becomes an integer: nearest, halves to even, saturating
// at the target's limits, NaN to 0. The universe's numbers depend on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

template <class Int>
inline Int roundTo(double value) {
  if (value != value) return 0;
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
#if defined(__SSE2__) && defined(__x86_64__)
  // One instruction that rounds in the current mode like nearbyint, which
  // is a library call; the game never leaves the default, halves to even.
  if (value > lo && value < hi && value > -0x1p62 && value < 0x1p62)
    return static_cast<Int>(_mm_cvtsd_si64(_mm_set_sd(value)));
#endif
  double r = std::nearbyint(value);
  if (r >= hi) return std::numeric_limits<Int>::max();
  if (r <= lo) return std::numeric_limits<Int>::min();
  return static_cast<Int>(r);
}

inline int32_t roundInt(double value) { return roundTo<int32_t>(value); }
inline int64_t roundInt64(double value) { return roundTo<int64_t>(value); }

// Where only the low 8 bits of a rounded value count (colour channels).
inline uint8_t roundLowByte(double value) {
  return static_cast<uint8_t>(static_cast<uint64_t>(roundInt64(value)) & 0xFF);
}

// Floor, saturating likewise; for the steps that say floor.
template <class Int>
inline Int floorTo(double value) {
  return roundTo<Int>(std::floor(value));
}
inline int32_t floorInt(double value) { return floorTo<int32_t>(value); }
