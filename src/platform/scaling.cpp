// Scaling of the picture: window sizes, layouts and the client-side enlarging pass.
#include "platform/scaling.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

// Works out how large the picture is and where it stands, then enlarges page rows by whole
// factors. Sizing steps a scale down until the page fits; at 0 no whole scale fits, and a 4 : 3
// size takes over. Window sizing and picture layout share that fallback but keep no state between
// calls. The layout functions only compute numbers; scaleRows does the pixel work for whole
// scales, and resampled layouts, marked by scale 0, are not its job.
int defaultScale(int areaWidth, int areaHeight) {
  int scale = maxAutoScale;
  while (scale > 1 && (screenWidth * scale > areaWidth || screenHeight * scale > areaHeight))
    --scale;
  return scale;
}

void largest43(int areaWidth, int areaHeight, int& width, int& height) {
  // Rounding k down keeps the ratio exact: 1366 x 768 gives min(341, 256) = 256, so 1024 x 768.
  // The floor of 1 means an area under 4 x 3 gets a size larger than itself.
  const int k = std::max(1, std::min(areaWidth / 4, areaHeight / 3));
  width = 4 * k, height = 3 * k;
}

WindowSize windowSize(int requested, int areaWidth, int areaHeight) {
  WindowSize size;
  size.scale = requested >= 1 ? std::min(requested, maxScale) : defaultScale(areaWidth, areaHeight);
  // Unlike defaultScale this may reach 0, which selects the 4 : 3 fallback below.
  while (size.scale > 0 && (screenWidth * size.scale > areaWidth || screenHeight * size.scale > areaHeight))
    --size.scale;
  // Compared with the unclamped request, so asking for more than maxScale counts as cut even where
  // maxScale fits.
  size.cut = requested >= 1 && size.scale < requested;
  if (size.scale == 0) largest43(areaWidth, areaHeight, size.width, size.height);
  else size.width = screenWidth * size.scale, size.height = screenHeight * size.scale;
  return size;
}

namespace {
// Centred, halves rounded down, so an odd margin leaves its extra pixel
// right and below.
PictureLayout centred(PictureLayout layout, int windowWidth, int windowHeight) {
  layout.x = (windowWidth - layout.width) / 2;
  layout.y = (windowHeight - layout.height) / 2;
  return layout;
}

PictureLayout resampledTo(int width, int height, int windowWidth, int windowHeight) {
  PictureLayout layout;
  layout.scale = 0, layout.resampled = true;
  // planResample refuses sizes beyond maxScale times the page, so larger ones are capped here.
  layout.width = std::min(width, screenWidth * maxScale);
  layout.height = std::min(height, screenHeight * maxScale);
  return centred(layout, windowWidth, windowHeight);
}

PictureLayout wholeScale(int scale, int windowWidth, int windowHeight) {
  PictureLayout layout;
  layout.scale = scale;
  layout.width = screenWidth * scale, layout.height = screenHeight * scale;
  return centred(layout, windowWidth, windowHeight);
}

// The largest whole scale up to maxScale that fits; 0 when none does.
int largestWholeScale(int windowWidth, int windowHeight) {
  int scale = maxScale;
  while (scale > 0 && (screenWidth * scale > windowWidth || screenHeight * scale > windowHeight)) --scale;
  return scale;
}
} // namespace

PictureLayout fitPicture(int windowWidth, int windowHeight) {
  const int scale = largestWholeScale(windowWidth, windowHeight);
  if (scale > 0) return wholeScale(scale, windowWidth, windowHeight);
  // largest43 would exceed such a window, so the page stays at scale 1 and is cropped.
  if (windowWidth < 4 || windowHeight < 3) return wholeScale(1, windowWidth, windowHeight);
  int width, height;
  largest43(windowWidth, windowHeight, width, height);
  return resampledTo(width, height, windowWidth, windowHeight);
}

PictureLayout fillPicture(int windowWidth, int windowHeight, bool wholePixels) {
  const int scale = largestWholeScale(windowWidth, windowHeight);
  if (wholePixels || windowWidth < 4 || windowHeight < 3) return fitPicture(windowWidth, windowHeight);
  int width, height;
  largest43(windowWidth, windowHeight, width, height);
  // 64-bit: areas of screens up to 8 times the page, times ten.
  const int64_t whole = int64_t(screenWidth) * scale * screenHeight * scale;
  // In 2560 x 1600 the 4 : 3 area is 2132 x 1599 and scale 2 covers 92 % of it, so it is kept; in
  // 1920 x 1080 scale 1 covers about half of 1440 x 1080, so the page is resampled.
  if (scale > 0 && whole * 10 >= int64_t(width) * height * 9) return wholeScale(scale, windowWidth, windowHeight);
  return resampledTo(width, height, windowWidth, windowHeight);
}

namespace {
// One page row widened into one output line.
void widenRow(const uint32_t* in, int scale, uint32_t* out) {
  // Shared by all the loops: the plain one at the end continues from wherever the SSE2 ones
  // stopped, or does the whole row for scales they don't handle.
  int x = 0;
#if defined(__SSE2__)
  if (scale == 2) {
    for (; x + 4 <= screenWidth; x += 4, out += 8) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(p, p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(p, p));
    }
  } else if (scale % 4 == 0) {
    for (; x < screenWidth; ++x) {
      __m128i p = _mm_set1_epi32(static_cast<int>(in[x]));
      for (int k = 0; k < scale; k += 4, out += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), p);
    }
  }
#endif
  for (; x < screenWidth; ++x, out += scale) std::fill(out, out + scale, in[x]);
}
} // namespace

void scaleRows(const uint32_t* page, int firstRow, int rows, int scale, uint32_t* out) {
  const size_t line = static_cast<size_t>(screenWidth) * static_cast<size_t>(scale);
  for (int r = 0; r < rows; ++r) {
    // Indexed by r, not firstRow + r: out begins with the first requested row.
    uint32_t* first = out + static_cast<size_t>(r) * scale * line;
    widenRow(page + static_cast<size_t>(firstRow + r) * screenWidth, scale, first);
    for (int k = 1; k < scale; ++k) std::memcpy(first + k * line, first, line * 4);
  }
}
