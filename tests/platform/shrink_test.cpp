// The smooth shrink of the page for windows smaller than it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/platform.h"
#include "platform/shrink.h"

namespace {

// Plans and runs one whole shrink. The result has four bytes per pixel in the order red, green,
// blue, alpha, while the page packs a pixel into one 32-bit value.
std::vector<uint8_t> shrink(const std::vector<uint32_t>& page, int width, int height) {
  ShrinkPlan plan;
  EXPECT_TRUE(planShrink(plan, width, height));
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  shrinkPage(plan, page.data(), out.data());
  return out;
}

// From the page's own size, through ratios that leave output pixels straddling page pixels, to a
// single pixel that takes in the whole page.
constexpr struct {
  int width, height;
} sizes[] = {{1024, 768}, {1023, 767}, {983, 737}, {800, 600}, {512, 384}, {301, 199}, {1, 1}};

// The weights that make up an output pixel must add up to exactly one whole, or a flat colour
// would drift by a level at the uneven sizes.
TEST(Shrink, FlatPageKeepsItsColourAtEverySize) {
  const std::vector<uint32_t> page(1024 * 768, 0xFF12A4FEu);
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const std::vector<uint8_t> out = shrink(page, size.width, size.height);
    for (size_t i = 0; i < out.size(); i += 4) {
      ASSERT_EQ(out[i], 0x12);
      ASSERT_EQ(out[i + 1], 0xA4);
      ASSERT_EQ(out[i + 2], 0xFE);
      ASSERT_EQ(out[i + 3], 0xFF);
    }
  }
}

// Sampling the nearest row, as the page did, dropped whole rows of glyphs.
TEST(Shrink, EveryLitRowAndColumnShows) {
  for (const auto& size : sizes) {
    if (size.width < 16) continue; // one line of 768 is less than half a level of one pixel
    // The first and last two lines are where a rounding slip at the page's edge would lose a row
    // or column; 377 stands for the inside.
    for (int line : {0, 1, 377, 766, 767}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " line " +
                   std::to_string(line));
      // columnPage is copied while rowPage is still all black, so each page ends up with just its
      // own white line.
      std::vector<uint32_t> rowPage(1024 * 768, 0xFF000000u), columnPage(rowPage);
      for (int x = 0; x < 1024; ++x) rowPage[static_cast<size_t>(line) * 1024 + x] = 0xFFFFFFFFu;
      for (int y = 0; y < 768; ++y) columnPage[static_cast<size_t>(y) * 1024 + line] = 0xFFFFFFFFu;
      for (const auto& page : {rowPage, columnPage}) {
        const std::vector<uint8_t> out = shrink(page, size.width, size.height);
        uint8_t brightest = 0;
        // The pages hold only black and white, so the red byte alone tells whether anything of the
        // line is left.
        for (size_t i = 0; i < out.size(); i += 4) brightest = std::max(brightest, out[i]);
        EXPECT_GT(brightest, 0);
      }
    }
  }
}

// At half size each output pixel is the mean of a 2 x 2 block, halves up.
TEST(Shrink, HalfSizeAveragesEachBlock) {
  std::vector<uint32_t> page(1024 * 768);
  // Multiplying the index scatters the colours the same way on every run, so neighbouring pixels
  // differ and a block taken one pixel off would give another mean.
  for (size_t i = 0; i < page.size(); ++i)
    page[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> 8 & 0xFFFFFF);
  const std::vector<uint8_t> out = shrink(page, 512, 384);
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 512; ++x)
      for (int c = 0; c < 3; ++c) {
        // Red sits at bit 16, green at 8 and blue at 0, matching output bytes 0, 1 and 2.
        const int shift = 16 - 8 * c;
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += page[static_cast<size_t>(2 * y + dy) * 1024 + 2 * x + dx] >> shift & 0xFF;
        // Adding 2 before dividing by 4 rounds halves up: a sum of 42 is a mean of 10.5 and gives
        // 44 / 4 = 11.
        ASSERT_EQ(out[(static_cast<size_t>(y) * 512 + x) * 4 + c], (sum + 2) / 4) << x << "," << y;
      }
}

// A frame that changes a few rows is shrunk by those rows alone; the picture
// must equal a whole shrink of the new page.
TEST(Shrink, ShrinkingTheChangedRowsAgainEqualsAWholeShrink) {
  std::vector<uint32_t> page(1024 * 768);
  for (size_t i = 0; i < page.size(); ++i) page[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> 8);
  for (const auto& size : sizes) {
    // Both ends of a range are included, so {377, 377} is one row and {0, 767} the whole page.
    for (const auto& rows : {std::pair{0, 0}, {16, 23}, {377, 377}, {700, 767}, {0, 767}}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " rows " +
                   std::to_string(rows.first) + "-" + std::to_string(rows.second));
      ShrinkPlan plan;
      ASSERT_TRUE(planShrink(plan, size.width, size.height));
      std::vector<uint8_t> out(static_cast<size_t>(size.width) * size.height * 4);
      shrinkPage(plan, page.data(), out.data());
      // The plan and the old picture in out are kept while every third pixel of the rows is
      // inverted. The XOR leaves alpha alone and is sure to alter each pixel it touches.
      std::vector<uint32_t> changed = page;
      for (int y = rows.first; y <= rows.second; ++y)
        for (int x = 0; x < 1024; x += 3) changed[static_cast<size_t>(y) * 1024 + x] ^= 0x00FFFFFFu;
      int outFirst = -1, outLast = -1;
      // An output row can mix changed page rows with unchanged neighbours, so it has to be
      // computed from the full new page. Comparing all of out also catches an output row that
      // should have been redone but kept its old content.
      shrinkRows(plan, changed.data(), rows.first, rows.second, out.data(), outFirst, outLast);
      EXPECT_LE(outFirst, outLast);
      EXPECT_EQ(out, shrink(changed, size.width, size.height));
    }
  }
}

// Only 1 to 1024 by 1 to 768 can be planned, as this pass never enlarges. A refused plan has width
// 0.
TEST(Shrink, SizesOutsideThePageAreRefused) {
  ShrinkPlan plan;
  for (const auto& size : {std::pair{0, 768}, {1024, 0}, {1025, 768}, {1024, 769}, {-5, 10}}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    EXPECT_FALSE(planShrink(plan, size.first, size.second));
    EXPECT_EQ(plan.width, 0);
  }
}

} // namespace

namespace {

// One output pixel of the page blown up to `s` and averaged down by area to
// width x height, in 64 bits straight from the definition.
uint32_t blownUpAndAveraged(const std::vector<uint32_t>& page, int s, int width, int height, int ox,
                            int oy) {
  // Blown-up pixel j covers [j * out, (j + 1) * out); output o covers
  // [o * in, (o + 1) * in), in = the blown-up length.
  auto overlaps = [](int o, int in, int out, auto take) {
    const int64_t from = int64_t(o) * in, to = from + in;
    for (int64_t j = from / out; j * out < to && j < in; ++j)
      take(j, std::min(to, (j + 1) * out) - std::max(from, j * out));
  };
  uint64_t sum[3] = {};
  overlaps(oy, 768 * s, height, [&](int64_t by, int64_t wy) {
    overlaps(ox, 1024 * s, width, [&](int64_t bx, int64_t wx) {
      const uint32_t p = page[size_t(by / s) * 1024 + size_t(bx / s)];
      for (int c = 0; c < 3; ++c) sum[c] += uint64_t(p >> (16 - 8 * c) & 0xFF) * uint64_t(wx * wy);
    });
  });
  const uint64_t area = uint64_t(1024) * s * 768 * s;
  uint32_t pixel = 0xFF000000u;
  for (int c = 0; c < 3; ++c) pixel |= uint32_t((sum[c] + area / 2) / area) << (16 - 8 * c);
  return pixel;
}

} // namespace

// Enlarging by a fraction must be each pixel blown up to the next whole
// scale and averaged down, shrinking the same as the canvas shrink.
TEST(Shrink, ResampleIsTheBlownUpPageAveragedDown) {
  std::mt19937 random(3);
  std::vector<uint32_t> page(1024 * 768);
  for (uint32_t& p : page) p = 0xFF000000u | (random() & 0xFFFFFF);
  for (const auto& size : {std::pair{1440, 1080}, {1280, 960}, {2880, 2160}, {1100, 819}, {800, 600}}) {
    const int width = size.first, height = size.second;
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ShrinkPlan plan;
    ASSERT_TRUE(planResample(plan, width, height));
    std::vector<uint32_t> out(size_t(width) * height);
    int outFirst = 0, outLast = 0;
    resampleRows(plan, page.data(), 0, 767, out.data(), outFirst, outLast);
    EXPECT_EQ(outFirst, 0);
    EXPECT_EQ(outLast, height - 1);
    const int s = width >= 1024 ? width / 1024 + 1 : 1;
    size_t wrong = 0;
    for (int oy = 0; oy < height; oy += 13)
      for (int ox = 0; ox < width; ++ox)
        wrong += out[size_t(oy) * width + ox] != blownUpAndAveraged(page, s, width, height, ox, oy);
    EXPECT_EQ(wrong, 0u);
    if (width <= 1024) {
      std::vector<uint8_t> rgba = shrink(page, width, height);
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xFF000000u | uint32_t(rgba[4 * i]) << 16 | uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2]);
    }
  }
}

// Sharp: a one-pixel line enlarged by 1.40625 lights at most the three
// output pixels its 1.4 pixels touch, with all of its light.
TEST(Shrink, EnlargedLineStaysCrisp) {
  for (int line : {0, 1, 500, 1023}) {
    SCOPED_TRACE(line);
    std::vector<uint32_t> page(1024 * 768, 0xFF000000u);
    for (int y = 0; y < 768; ++y) page[size_t(y) * 1024 + line] = 0xFFFFFFFFu;
    ShrinkPlan plan;
    ASSERT_TRUE(planResample(plan, 1440, 1080));
    std::vector<uint32_t> out(1440 * 1080);
    int outFirst = 0, outLast = 0;
    resampleRows(plan, page.data(), 0, 767, out.data(), outFirst, outLast);
    int lit = 0, light = 0;
    for (int x = 0; x < 1440; ++x) {
      const uint32_t p = out[size_t(540) * 1440 + x];
      lit += p != 0xFF000000u;
      light += int(p & 0xFF);
    }
    EXPECT_LE(lit, 3);
    EXPECT_NEAR(light, 255 * 1440 / 1024, 2);
  }
  ShrinkPlan plan;
  EXPECT_FALSE(planResample(plan, 1024 * 8 + 1, 768));
  EXPECT_TRUE(planResample(plan, 1024 * 8, 768 * 8));
}

// Labels: threads
// A large resample is split into bands of rows over threads; a row at a
// band's edge left out or summed from another band's ring would differ
// from the same rows resampled a text row at a time on the calling thread.
TEST(Shrink, RowsSplitOverThreadsEqualRowsResampledAlone) {
  std::mt19937 random(5);
  std::vector<uint32_t> page(1024 * 768);
  for (uint32_t& p : page) p = 0xFF000000u | (random() & 0xFFFFFF);
  for (const auto& size : {std::pair{1440, 1080}, {800, 600}, {1023, 767}}) {
    const int width = size.first, height = size.second;
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ShrinkPlan plan;
    ASSERT_TRUE(planResample(plan, width, height));
    std::vector<uint32_t> whole(size_t(width) * height), alone(whole.size());
    int outFirst = 0, outLast = 0;
    resampleRows(plan, page.data(), 0, 767, whole.data(), outFirst, outLast);
    for (int y = 0; y < 768; y += 8) resampleRows(plan, page.data(), y, y + 7, alone.data(), outFirst, outLast);
    size_t wrong = 0;
    for (size_t i = 0; i < whole.size(); ++i) wrong += whole[i] != alone[i];
    EXPECT_EQ(wrong, 0u);
  }
}
