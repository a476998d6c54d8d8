// Area-weighted shrinking of the page, separable: rows first, then columns.
#include "platform/shrink.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/scaling.h"

namespace {

// Page pixel i covers [i * out, (i + 1) * out) and output pixel o covers
// [o * in, (o + 1) * in): both axes measured in units of 1 / (in * out), so
// every overlap is a whole number and an output's weights sum to `in`.
void planAxis(std::vector<ShrinkSpan>& spans, std::vector<uint32_t>& weights, int in, int out) {
  spans.assign(static_cast<size_t>(out), ShrinkSpan());
  for (int o = 0; o < out; ++o) {
    const int64_t from = int64_t(o) * in, to = from + in;
    ShrinkSpan& span = spans[static_cast<size_t>(o)];
    span.first = static_cast<int32_t>(from / out);
    span.offset = static_cast<int32_t>(weights.size());
    for (int32_t i = span.first; i < in && int64_t(i) * out < to; ++i) {
      const int64_t start = int64_t(i) * out > from ? int64_t(i) * out : from;
      const int64_t end = int64_t(i + 1) * out < to ? int64_t(i + 1) * out : to;
      weights.push_back(static_cast<uint32_t>(end - start));
      ++span.count;
    }
  }
}

} // namespace

bool planShrink(ShrinkPlan& plan, int width, int height) {
  return width <= screenWidth && height <= screenHeight && planResample(plan, width, height);
}

bool planResample(ShrinkPlan& plan, int width, int height) {
  if (width < 1 || width > screenWidth * maxScale || height < 1 || height > screenHeight * maxScale)
    return false;
  plan.width = width;
  plan.height = height;
  plan.weights.clear();
  planAxis(plan.across, plan.weights, screenWidth, width);
  planAxis(plan.down, plan.weights, screenHeight, height);
  plan.rowSums.assign(static_cast<size_t>(screenHeight) * width * 3, 0);
  return true;
}

void shrinkPage(ShrinkPlan& plan, const uint32_t* page, uint8_t* rgba) {
  int outFirst = 0, outLast = 0;
  shrinkRows(plan, page, 0, screenHeight - 1, rgba, outFirst, outLast);
}

namespace {

// Sums page rows [first, last] across, then averages down every output row
// they reach, handing each pixel's channels to store(row, x, r, g, b).
template <typename Store>
void resampleWith(ShrinkPlan& plan, const uint32_t* page, int first, int last, int& outFirst, int& outLast,
                  Store store) {
  const size_t width = static_cast<size_t>(plan.width);
  first = std::max(first, 0), last = std::min(last, screenHeight - 1);
  // Each row's sums reach at most 255 * 1024; a column of them, weighted
  // again, at most 255 * 1024 * 768, inside 32 bits.
  for (size_t y = static_cast<size_t>(first); int(y) <= last; ++y) {
    const uint32_t* row = page + y * screenWidth;
    uint32_t* sums = plan.rowSums.data() + y * width * 3;
    for (const ShrinkSpan& span : plan.across) {
      uint32_t r = 0, g = 0, b = 0;
      for (int32_t k = 0; k < span.count; ++k) {
        const uint32_t p = row[span.first + k], w = plan.weights[static_cast<size_t>(span.offset + k)];
        r += (p >> 16 & 0xFF) * w;
        g += (p >> 8 & 0xFF) * w;
        b += (p & 0xFF) * w;
      }
      sums[0] = r, sums[1] = g, sums[2] = b;
      sums += 3;
    }
  }
  // The output rows whose page rows were summed again, a run since the
  // spans go down the page in order.
  outFirst = plan.height, outLast = -1;
  constexpr uint32_t area = uint32_t(screenWidth) * screenHeight, half = area / 2;
  for (int o = 0; o < plan.height; ++o) {
    const ShrinkSpan& span = plan.down[static_cast<size_t>(o)];
    if (span.first > last || span.first + span.count <= first) continue;
    outFirst = std::min(outFirst, o), outLast = o;
    const uint32_t* sums = plan.rowSums.data() + static_cast<size_t>(span.first) * width * 3;
    const uint32_t* weights = plan.weights.data() + span.offset;
    for (size_t x = 0; x < width; ++x, sums += 3) {
      uint32_t r = 0, g = 0, b = 0;
      for (int32_t k = 0; k < span.count; ++k) {
        const uint32_t* at = sums + static_cast<size_t>(k) * width * 3;
        r += at[0] * weights[k], g += at[1] * weights[k], b += at[2] * weights[k];
      }
      store(o, x, (r + half) / area, (g + half) / area, (b + half) / area);
    }
  }
}

} // namespace

void shrinkRows(ShrinkPlan& plan, const uint32_t* page, int first, int last, uint8_t* rgba, int& outFirst,
                int& outLast) {
  const size_t width = static_cast<size_t>(plan.width);
  resampleWith(plan, page, first, last, outFirst, outLast,
               [rgba, width](int o, size_t x, uint32_t r, uint32_t g, uint32_t b) {
                 uint8_t* out = rgba + (static_cast<size_t>(o) * width + x) * 4;
                 out[0] = static_cast<uint8_t>(r), out[1] = static_cast<uint8_t>(g);
                 out[2] = static_cast<uint8_t>(b), out[3] = 0xFF;
               });
}

void resampleRows(ShrinkPlan& plan, const uint32_t* page, int first, int last, uint32_t* pixels,
                  int& outFirst, int& outLast) {
  const size_t width = static_cast<size_t>(plan.width);
  resampleWith(plan, page, first, last, outFirst, outLast,
               [pixels, width](int o, size_t x, uint32_t r, uint32_t g, uint32_t b) {
                 pixels[static_cast<size_t>(o) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
               });
}
