// Contrast ratios and the least change of a colour that reaches one.
#include "base/contrast.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/rounding.h"

namespace {

// The sRGB transfer curve undone, one entry a channel value.
const std::array<double, 256>& linearChannels() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

struct Rgb {
  int r, g, b;
};

Rgb channelsOf(uint32_t colour) {
  return {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
}

uint32_t colourOf(Rgb c, uint32_t alpha) {
  return alpha | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// The channels scaled so that the largest becomes `top` (0..255).
Rgb scaledTo(Rgb c, int top) {
  const int largest = std::max({c.r, c.g, c.b});
  auto one = [&](int v) { return roundInt(double(v) * top / largest); };
  return {one(c.r), one(c.g), one(c.b)};
}

// The channels moved `step` 255ths of the way to white.
Rgb mixedToWhite(Rgb c, int step) {
  auto one = [&](int v) { return v + roundInt(double(255 - v) * step / 255); };
  return {one(c.r), one(c.g), one(c.b)};
}

// The least `step` in [low, high] whose colour reaches the ratio, the path
// moving away from the background as the step grows; high when none does.
template <class Path>
int leastStep(int low, int high, Path colourAt, uint32_t background, double ratio) {
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (contrastRatio(colourAt(middle), background) >= ratio) high = middle;
    else low = middle + 1;
  }
  return high;
}

} // namespace

double relativeLuminance(uint32_t colour) {
  const auto& linear = linearChannels();
  const Rgb c = channelsOf(colour);
  return 0.2126 * linear[size_t(c.r)] + 0.7152 * linear[size_t(c.g)] + 0.0722 * linear[size_t(c.b)];
}

double contrastRatio(uint32_t a, uint32_t b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t raiseContrast(uint32_t colour, uint32_t background, double ratio) {
  if (contrastRatio(colour, background) >= ratio) return colour;
  const uint32_t alpha = colour & 0xFF000000u;
  const Rgb c = channelsOf(colour);
  const int largest = std::max({c.r, c.g, c.b});
  const bool lighten = contrastRatio(0xFFFFFFFFu, background) >= contrastRatio(0xFF000000u, background);
  if (!lighten) {
    auto darker = [&](int top) { return colourOf(scaledTo(c, top), alpha); };
    // The path runs from black up to the colour: the greatest top that reaches.
    int low = 0, high = largest;
    while (low < high) {
      const int middle = low + (high - low + 1) / 2;
      if (contrastRatio(darker(middle), background) >= ratio) low = middle;
      else high = middle - 1;
    }
    return darker(low);
  }
  if (largest > 0) {
    auto brighter = [&](int top) { return colourOf(scaledTo(c, top), alpha); };
    if (contrastRatio(brighter(255), background) >= ratio)
      return brighter(leastStep(largest, 255, brighter, background, ratio));
  }
  const Rgb full = largest > 0 ? scaledTo(c, 255) : c;
  auto mixed = [&](int step) { return colourOf(mixedToWhite(full, step), alpha); };
  return mixed(leastStep(0, 255, mixed, background, ratio));
}
