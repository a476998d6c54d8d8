// The hue of a colour, for tests that a colour was changed without turning
// it into another one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Degrees 0..360 of the colour wheel (HSV hue); -1 for a grey, which has none.
inline double hueDegrees(uint32_t colour) {
  const double r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
  const double top = std::max({r, g, b}), bottom = std::min({r, g, b}), span = top - bottom;
  if (span == 0) return -1;
  double h = top == r ? (g - b) / span : top == g ? 2 + (b - r) / span : 4 + (r - g) / span;
  h *= 60;
  return h < 0 ? h + 360 : h;
}

// Both grey, or hues within `degrees` of each other around the wheel.
inline bool sameHue(uint32_t a, uint32_t b, double degrees = 2.0) {
  const double ha = hueDegrees(a), hb = hueDegrees(b);
  if (ha < 0 || hb < 0) return ha < 0 && hb < 0;
  const double apart = std::fabs(ha - hb);
  return std::min(apart, 360 - apart) <= degrees;
}
