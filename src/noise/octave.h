// The lattice octave's parts, shared by the plain octave sum and the batch
// paths inside the noise folder. Every shortcut keeps the value of the plain
// formulas bit for bit: tests/gen/noise_test.cpp reads them plainly.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/rounding.h"
#include "noise/noise.h"

namespace noise_detail {

// Nearest, halves to even, saturating: roundInt with one range test in
// place of its four, which costs the octave a fifth of its time. Both round
// in the current mode, which the game never changes.
inline int32_t nearestInt(double v) {
  if (v > -2147483648.0 && v < 2147483647.0) {
#if defined(__SSE2__) && !defined(__wasm__) // translated for WebAssembly to a call of lrint
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    // Adding and taking away 1.5 * 2^52 rounds any |v| < 2^51.
    constexpr double shifter = 6755399441055744.0;
    return static_cast<int32_t>((v + shifter) - shifter);
#endif
  }
  return roundInt(v); // out of range or NaN
}

// One octave's wrap along one axis, worked out once per octave and scale.
struct OctaveWrap {
  int32_t size = 1;        // at least 1
  bool masked = true;      // a multiple of 256: the remainder drops out of the low byte
  uint64_t magic = 0;      // 2^64 / size rounded up, for a remainder by multiplication
  double reciprocal = 1.0; // 1 / size, for a quotient in doubles that is at most one off
};

inline OctaveWrap octaveWrap(double w) {
  if (!(w >= 1)) w = 1; // below 1 or not a number
  OctaveWrap wrap;
  wrap.size = nearestInt(w);
  wrap.masked = (wrap.size & 255) == 0;
  wrap.magic = UINT64_MAX / static_cast<uint32_t>(wrap.size) + 1; // 0 for 1, whose remainder is 0
  wrap.reciprocal = 1.0 / wrap.size;
  return wrap;
}

// a rem d for any 32-bit a and d >= 1, d's magic given: magic * a keeps the
// fraction of a / d in 64 bits, which scaled back by d is exactly a rem d.
__extension__ typedef unsigned __int128 Wide;
inline uint32_t remainderByMagic(uint32_t a, uint32_t d, uint64_t magic) {
  uint64_t fraction = magic * a;
  return static_cast<uint32_t>((static_cast<Wide>(fraction) * d) >> 64);
}

// (i rem w) and ((i + 1) rem w), each and 255, the remainder taking the sign
// of its dividend. i + 1 never overflows: i comes from nearestInt's fast range.
inline void wrapCorners(int32_t i, const OctaveWrap& wrap, uint32_t& low, uint32_t& high) {
  if (wrap.masked) {
    low = static_cast<uint32_t>(i) & 255;
    high = (static_cast<uint32_t>(i) + 1) & 255;
    return;
  }
  const uint32_t w = static_cast<uint32_t>(wrap.size);
  uint32_t r0, r1;
  if (i >= 0) {
    r0 = remainderByMagic(static_cast<uint32_t>(i), w, wrap.magic);
    r1 = r0 + 1 == w ? 0 : r0 + 1;
  } else {
    // The magnitude's remainder, negated: two's complement keeps the low byte right.
    r0 = 0u - remainderByMagic(0u - static_cast<uint32_t>(i), w, wrap.magic);
    r1 = r0 == 0 ? 1u - w : r0 + 1; // i + 1 stays negative, one period short (0 when w is 1)
  }
  low = r0 & 255;
  high = r1 & 255;
}

inline double fade(double f) { return f * f * f * (f * (f * 6 - 15) + 10); }

// One octave of one table at (x, y), already divided by the octave's size,
// its lattice indices wrapped by corners(ix, iy, x0, x1, y0, y1).
template <class Corners>
inline double octaveWith(double x, double y, Corners&& corners, const NoiseTable& table) {
  int32_t ix = nearestInt(x - 0.5);
  int32_t iy = nearestInt(y - 0.5);
  double fx = x - ix;
  double fy = y - iy;
  uint32_t x0, x1, y0, y1;
  corners(ix, iy, x0, x1, y0, y1);
  double sx = fade(fx);
  double sy = fade(fy);
  const uint8_t* p = table.permutation;
  const double* c = table.cornerValues;
  // The y index is looked up first and the x index added to it.
  double c00 = c[x0 + p[y0]], c01 = c[x0 + p[y1]];
  double c10 = c[x1 + p[y0]], c11 = c[x1 + p[y1]];
  double left = c00 + (c01 - c00) * sy;
  double right = c10 + (c11 - c10) * sy;
  return left + (right - left) * sx;
}

inline double octave(double x, double y, const OctaveWrap& wx, const OctaveWrap& wy,
                     const NoiseTable& table) {
  auto corners = [&](int32_t ix, int32_t iy, uint32_t& x0, uint32_t& x1, uint32_t& y0,
                     uint32_t& y1) {
    wrapCorners(ix, wx, x0, x1);
    wrapCorners(iy, wy, y0, y1);
  };
  return octaveWith(x, y, corners, table);
}

// One axis's last wrapped lattice index in one octave of a plan: neighbouring
// samples mostly share it, and then skip the remainder.
struct CornerMemo {
  int32_t index = 0;
  uint32_t low = 0, high = 0;
};

inline void memoCorners(int32_t i, const OctaveWrap& wrap, CornerMemo& memo, uint32_t& low,
                        uint32_t& high) {
  if (i != memo.index) {
    wrapCorners(i, wrap, memo.low, memo.high);
    memo.index = i;
  }
  low = memo.low;
  high = memo.high;
}

// The octaves of one (scale, wrap width, wrap height): each octave's size,
// how a coordinate is divided by it, and its wraps.
constexpr int maxPlannedOctaves = 64; // scales past 2^63 take the unplanned loop
struct OctavePlan {
  uint64_t scaleBits = 0, widthBits = 0, heightBits = 0; // what it was made for
  bool byInverse = false; // power-of-two scale: x * inverse rounds exactly like x / size
  int count = 0;          // -1: too many octaves to plan
  double size[maxPlannedOctaves];
  double inverse[maxPlannedOctaves];
  OctaveWrap wrapX[maxPlannedOctaves], wrapY[maxPlannedOctaves];
  bool unmasked = false; // no wrap of either axis is a multiple of 256
  CornerMemo memoX[maxPlannedOctaves], memoY[maxPlannedOctaves]; // for unmasked plans
};

// For scale >= 1 and finite.
void makeOctavePlan(OctavePlan& plan, double scale, double wrapWidth, double wrapHeight);

// The coordinate v divided by octave k's size, exactly as the plain sum does it.
inline double octaveCoordinate(const OctavePlan& plan, int k, double v) {
  return plan.byInverse ? v * plan.inverse[k] : v / plan.size[k];
}

// The octave sum at (x, y), in the plain order: s times the octave, added up.
// A plan with no masked wrap is used by one thread and keeps its last corners.
inline double plannedSum(OctavePlan& plan, const NoiseTable& table, double x, double y) {
  double sum = 0;
  if (plan.unmasked) {
    for (int k = 0; k < plan.count; ++k) {
      auto corners = [&](int32_t ix, int32_t iy, uint32_t& x0, uint32_t& x1, uint32_t& y0,
                         uint32_t& y1) {
        memoCorners(ix, plan.wrapX[k], plan.memoX[k], x0, x1);
        memoCorners(iy, plan.wrapY[k], plan.memoY[k], y0, y1);
      };
      sum = sum + plan.size[k] * octaveWith(octaveCoordinate(plan, k, x),
                                            octaveCoordinate(plan, k, y), corners, table);
    }
    return sum;
  }
  for (int k = 0; k < plan.count; ++k)
    sum = sum + plan.size[k] * octave(octaveCoordinate(plan, k, x), octaveCoordinate(plan, k, y),
                                      plan.wrapX[k], plan.wrapY[k], table);
  return sum;
}

// Scales past the plan's length: the plain sum, octave by octave.
double unplannedSum(const NoiseTable& table, double x, double y, double wrapWidth,
                    double wrapHeight, double scale);

inline uint8_t finishSum(double sum, double scale) {
  int32_t r = nearestInt(128 * sum / scale + 127);
  return static_cast<uint8_t>(static_cast<uint32_t>(r) & 0xFF);
}

} // namespace noise_detail
