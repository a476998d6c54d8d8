// Integer scaling of the picture: layouts and the client-side enlarging pass.
#include "platform/scaling.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

// Picks the whole-number scale at which the picture fits and enlarges page rows by it. Both
// searches step down from their largest scale until width and height fit, and stop at 1 even if
// that is too big. scaleRows has widenRow stretch a page row into one line, then repeats that line
// to fill the block's height.
int defaultScale(int areaWidth, int areaHeight) {
  int scale = maxAutoScale;
  while (scale > 1 && (screenWidth * scale > areaWidth || screenHeight * scale > areaHeight))
    --scale;
  return scale;
}

// A 2100 x 1600 window gets scale 2 and the corner (26, 32).
PictureLayout fitPicture(int windowWidth, int windowHeight) {
  PictureLayout layout;
  layout.scale = maxScale;
  while (layout.scale > 1 &&
         (screenWidth * layout.scale > windowWidth || screenHeight * layout.scale > windowHeight))
    --layout.scale;
  // Halves rounded down, so an odd margin leaves its extra pixel right and below.
  layout.x = (windowWidth - screenWidth * layout.scale) / 2;
  layout.y = (windowHeight - screenHeight * layout.scale) / 2;
  return layout;
}

namespace {
// One page row widened into one output line.
void widenRow(const uint32_t* in, int scale, uint32_t* out) {
  int x = 0;
#if defined(__SSE2__)
  // Pixels a b c d become a a b b and c c d d.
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
  // Continues from x, so it does nothing after a vector loop and the whole row for scales such as
  // 1 or 3.
  for (; x < screenWidth; ++x, out += scale) std::fill(out, out + scale, in[x]);
}
} // namespace

void scaleRows(const uint32_t* page, int firstRow, int rows, int scale, uint32_t* out) {
  const size_t line = static_cast<size_t>(screenWidth) * static_cast<size_t>(scale);
  for (int r = 0; r < rows; ++r) {
    // Output starts at `out` whatever firstRow is; at scale 3, row 1 begins 9216 pixels in.
    uint32_t* first = out + static_cast<size_t>(r) * scale * line;
    widenRow(page + static_cast<size_t>(firstRow + r) * screenWidth, scale, first);
    for (int k = 1; k < scale; ++k) std::memcpy(first + k * line, first, line * 4);
  }
}
