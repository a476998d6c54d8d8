// Area-weighted shrinking of the page, separable: rows first, then columns.
// The SSE2 loops and the plain ones compute the same integers.
#include "platform/shrink.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <system_error>
#include <thread>

#include "base/threads.h"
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

void planTaps(const std::vector<ShrinkSpan>& spans, const std::vector<uint32_t>& weights, int in,
              ShrinkPlan::Taps& taps) {
  taps.taps = 2;
  for (const ShrinkSpan& span : spans) taps.taps = std::max(taps.taps, int(span.count));
  taps.taps += taps.taps % 2; // the page's sides are even, so this still fits
  const auto n = static_cast<size_t>(taps.taps);
  taps.first.assign(spans.size(), 0);
  taps.tapWeights.assign(spans.size() * n, 0);
  for (size_t o = 0; o < spans.size(); ++o) {
    const ShrinkSpan& span = spans[o];
    const int32_t first = std::min(span.first, in - taps.taps);
    taps.first[o] = first;
    for (int32_t k = 0; k < span.count; ++k)
      taps.tapWeights[o * n + static_cast<size_t>(span.first - first + k)] =
          static_cast<int16_t>(weights[static_cast<size_t>(span.offset + k)]);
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
  planTaps(plan.across, plan.weights, screenWidth, plan.acrossTaps);
  planTaps(plan.down, plan.weights, screenHeight, plan.downTaps);
  // At most four: planet builds and screenshot writers take cores beside.
  const int threads = threadsAvailable ? std::clamp(usableCores(), 1, 4) : 1;
  ShrinkRing ring;
  ring.rowSums.assign(static_cast<size_t>(plan.downTaps.taps) * width * 4, 0);
  ring.slotRow.assign(static_cast<size_t>(plan.downTaps.taps), -1);
  ring.outRow.assign(static_cast<size_t>(width) * 4, 0);
  plan.rings.assign(static_cast<size_t>(threads), ring);
  return true;
}

void shrinkPage(ShrinkPlan& plan, const uint32_t* page, uint8_t* rgba) {
  int outFirst = 0, outLast = 0;
  shrinkRows(plan, page, 0, screenHeight - 1, rgba, outFirst, outLast);
}

namespace {

// One page row summed across, four lanes an output pixel. Each sum
// reaches at most 255 * 1024, so a weighted column of them at most
// 255 * 1024 * 768, inside 32 bits.
void sumAcross(const ShrinkPlan& plan, const uint32_t* row, uint32_t* sums) {
  const ShrinkPlan::Taps& t = plan.acrossTaps;
  const auto n = static_cast<size_t>(t.taps);
  for (size_t x = 0; x < static_cast<size_t>(plan.width); ++x, sums += 4) {
    const uint32_t* p = row + t.first[x];
    const int16_t* w = t.tapWeights.data() + x * n;
#if defined(__SSE2__)
    // Two pixels' channels side by side as 16-bit pairs, each pair times
    // its two weights and added in one step.
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (size_t k = 0; k < n; k += 2) {
      const __m128i bytes = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)), zero);
      const __m128i pairs = _mm_unpacklo_epi16(bytes, _mm_srli_si128(bytes, 8));
      const auto both = static_cast<int>(static_cast<uint16_t>(w[k]) | uint32_t(static_cast<uint16_t>(w[k + 1])) << 16);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, _mm_set1_epi32(both)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), acc);
#else
    uint32_t b = 0, g = 0, r = 0;
    for (size_t k = 0; k < n; ++k) {
      const auto weight = static_cast<uint32_t>(w[k]);
      b += (p[k] & 0xFF) * weight, g += (p[k] >> 8 & 0xFF) * weight, r += (p[k] >> 16 & 0xFF) * weight;
    }
    sums[0] = b, sums[1] = g, sums[2] = r, sums[3] = 0;
#endif
  }
}

// The row sums of page row y, from its slot of the ring or summed into it.
const uint32_t* rowSumsOf(const ShrinkPlan& plan, ShrinkRing& ring, const uint32_t* page, int y) {
  const size_t slot = static_cast<size_t>(y % plan.downTaps.taps), lanes = static_cast<size_t>(plan.width) * 4;
  uint32_t* sums = ring.rowSums.data() + slot * lanes;
  if (ring.slotRow[slot] != y) {
    sumAcross(plan, page + static_cast<size_t>(y) * screenWidth, sums);
    ring.slotRow[slot] = y;
  }
  return sums;
}

// Output row o from the row sums, as 0xFFRRGGBB pixels. The weights of a
// pixel add up to 1024 * 768 = 3 << 18, so the rounded average is the sum
// plus half of that, shifted by 18 and divided by 3.
void averageDown(const ShrinkPlan& plan, ShrinkRing& ring, const uint32_t* page, int o, uint32_t* out) {
  const ShrinkPlan::Taps& t = plan.downTaps;
  const auto n = static_cast<size_t>(t.taps), lanes = static_cast<size_t>(plan.width) * 4;
  const int top = t.first[static_cast<size_t>(o)];
  const int16_t* w = t.tapWeights.data() + static_cast<size_t>(o) * n;
  uint32_t* acc = ring.outRow.data();
  constexpr uint32_t half = uint32_t(3) << 17;
#if defined(__SSE2__)
  // x * w for x below 2^18 and w below 2^16: the low halves' full product
  // plus the high halves' low product, moved up.
  auto times = [](__m128i x, __m128i w16) {
    return _mm_add_epi32(_mm_mullo_epi16(x, w16), _mm_slli_epi32(_mm_mulhi_epu16(x, w16), 16));
  };
  size_t firstTap = 0;
  while (firstTap + 1 < n && w[firstTap] == 0) ++firstTap;
  for (size_t k = firstTap; k < n; ++k) {
    if (w[k] == 0) continue; // padding, or a row that only touches the pixel
    const __m128i weight = _mm_set1_epi16(w[k]);
    const uint32_t* row = rowSumsOf(plan, ring, page, top + int(k));
    const __m128i start = _mm_set1_epi32(static_cast<int>(half));
    for (size_t i = 0; i < lanes; i += 4) {
      const __m128i before = k == firstTap ? start : _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i));
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + i), _mm_add_epi32(before, times(s, weight)));
    }
  }
  // Below 3 * 256, x / 3 is x * 43691 >> 17 exactly; then to bytes, two
  // pixels at a time and the last one alone.
  const __m128i third = _mm_set1_epi16(static_cast<int16_t>(43691)), opaque = _mm_set1_epi32(int(0xFF000000u));
  auto average = [&](size_t i) {
    const __m128i sum = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i)), 18);
    return _mm_srli_epi32(times(sum, third), 17);
  };
  size_t x = 0;
  for (; x + 2 <= static_cast<size_t>(plan.width); x += 2) {
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(average(4 * x), average(4 * x + 4)), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(bytes, opaque));
  }
  if (x < static_cast<size_t>(plan.width)) {
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(average(4 * x), _mm_setzero_si128()), _mm_setzero_si128());
    out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(bytes, opaque)));
  }
#else
  for (size_t i = 0; i < lanes; ++i) acc[i] = half;
  for (size_t k = 0; k < n; ++k) {
    if (w[k] == 0) continue;
    const uint32_t* row = rowSumsOf(plan, ring, page, top + int(k));
    for (size_t i = 0; i < lanes; ++i) acc[i] += row[i] * static_cast<uint32_t>(w[k]);
  }
  for (size_t i = 0; i < lanes; ++i) acc[i] >>= 18;
  // Below 3 * 256, x / 3 is x * 43691 >> 17 exactly.
  for (size_t x = 0; x < static_cast<size_t>(plan.width); ++x, acc += 4)
    out[x] = 0xFF000000u | (acc[2] * 43691 >> 17) << 16 | (acc[1] * 43691 >> 17) << 8 | (acc[0] * 43691 >> 17);
#endif
}

// Output rows below this many pixels stay on the calling thread: starting
// a thread costs about as much as resampling them.
constexpr int pixelsPerBand = 96 * 1024;

// Averages down every output row that page rows [first, last] reach into
// out(o), a row of width pixels, summing the page rows it needs across as
// it goes; done(o) follows each. Up to `bands` threads take a band of rows
// each, with a ring of their own; out and done must allow that.
template <typename Out, typename Done>
void resampleWith(ShrinkPlan& plan, const uint32_t* page, int first, int last, int& outFirst, int& outLast,
                  int bands, Out out, Done done) {
  first = std::max(first, 0), last = std::min(last, screenHeight - 1);
  // The output rows whose page rows are summed again, a run since the
  // spans go down the page in order.
  outFirst = plan.height, outLast = -1;
  for (int o = 0; o < plan.height; ++o) {
    const ShrinkSpan& span = plan.down[static_cast<size_t>(o)];
    if (span.first > last || span.first + span.count <= first) continue;
    outFirst = std::min(outFirst, o), outLast = o;
  }
  const int rows = outLast - outFirst + 1;
  if (rows <= 0) return;
  bands = std::clamp(std::min(bands, rows * plan.width / pixelsPerBand), 1, int(plan.rings.size()));
  auto band = [&, from = outFirst](int b) {
    ShrinkRing& ring = plan.rings[static_cast<size_t>(b)];
    std::fill(ring.slotRow.begin(), ring.slotRow.end(), -1); // the page has changed since
    for (int o = from + rows * b / bands, end = from + rows * (b + 1) / bands; o < end; ++o) {
      averageDown(plan, ring, page, o, out(o));
      done(o);
    }
  };
  std::vector<std::thread> workers;
  int started = 1;
  for (; started < bands; ++started) {
    try {
      workers.emplace_back(band, started);
    } catch (const std::system_error&) {
      break; // the calling thread takes the bands left
    }
  }
  band(0);
  for (int b = started; b < bands; ++b) band(b);
  for (std::thread& worker : workers) worker.join();
}

} // namespace

void shrinkRows(ShrinkPlan& plan, const uint32_t* page, int first, int last, uint8_t* rgba, int& outFirst,
                int& outLast) {
  const size_t width = static_cast<size_t>(plan.width);
  std::vector<uint32_t> row(width);
  resampleWith(
      plan, page, first, last, outFirst, outLast, 1, [&row](int) { return row.data(); },
      [&](int o) {
        uint8_t* to = rgba + static_cast<size_t>(o) * width * 4;
        for (size_t x = 0; x < width; ++x, to += 4) {
          const uint32_t p = row[x];
          to[0] = static_cast<uint8_t>(p >> 16), to[1] = static_cast<uint8_t>(p >> 8);
          to[2] = static_cast<uint8_t>(p), to[3] = 0xFF;
        }
      });
}

void resampleRows(ShrinkPlan& plan, const uint32_t* page, int first, int last, uint32_t* pixels,
                  int& outFirst, int& outLast) {
  const size_t width = static_cast<size_t>(plan.width);
  resampleWith(
      plan, page, first, last, outFirst, outLast, int(plan.rings.size()),
      [pixels, width](int o) { return pixels + static_cast<size_t>(o) * width; }, [](int) {});
}
