// Integer scaling: the default scale a work area gives, the picture's place
// in a window of any size, and the client-side pass against a plain one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/platform.h"
#include "platform/scaling.h"

// The page is 1024 x 768, and both sides must hold the scaled page: 2047 x 1536 and 2048 x 1535
// each miss scale 2 by one pixel. 8192 x 6144 would hold scale 8 but stops at 4, and areas too
// small for the page, even 0 x 0, still give 1.
TEST(Scaling, DefaultIsTheLargestUpToFourThatFits) {
  struct Row {
    int width, height, scale;
  } rows[] = {
      {1280, 1024, 1}, {3840, 2160, 2}, {2560, 1440, 1}, {2048, 1536, 2}, {2047, 1536, 1},
      {2048, 1535, 1}, {3072, 2304, 3}, {4096, 3072, 4}, {8192, 6144, 4}, {800, 600, 1},
      {0, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    EXPECT_EQ(defaultScale(row.width, row.height), row.scale);
  }
}

// Each offset is half of what the scaled picture leaves over: 1251 - 1024 = 227 gives x = 113. In
// a window smaller than the page it turns negative, (600 - 1024) / 2 = -212, so the middle stays
// in view. The cap here is 8, not the default's 4.
TEST(Scaling, PictureIsCentredAtTheLargestScaleThatFits) {
  struct Row {
    int width, height, scale, x, y;
  } rows[] = {
      {1024, 768, 1, 0, 0},        {1600, 1200, 1, 288, 216},  {2048, 1536, 2, 0, 0},
      {1251, 901, 1, 113, 66},     {2049, 1537, 2, 0, 0},      {3840, 2160, 2, 896, 312},
      {600, 400, 1, -212, -184},   {9000, 7000, 8, 404, 428},  {20000, 20000, 8, 5904, 6928},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    PictureLayout layout = fitPicture(row.width, row.height);
    EXPECT_EQ(layout.scale, row.scale);
    EXPECT_EQ(layout.x, row.x);
    EXPECT_EQ(layout.y, row.y);
  }
}

TEST(Scaling, ScaledRowsMatchAPlainBlockCopyAtEveryScale) {
  std::mt19937 random(7);
  std::vector<uint32_t> page(size_t(screenWidth) * screenHeight);
  for (uint32_t& p : page) p = random();
  for (int scale = 1; scale <= maxScale; ++scale) {
    SCOPED_TRACE(scale);
    const int first = 37, rows = 5; // a band away from the top
    const size_t line = size_t(screenWidth) * size_t(scale);
    // One extra element past the band holds a marker, so a write beyond the last scaled row shows.
    std::vector<uint32_t> out(line * size_t(rows * scale) + 1, 0xDEADBEEF);
    scaleRows(page.data(), first, rows, scale, out.data());
    // Output row 0 is page row 37, not page row 0. At scale 3, output row 7, column 8 must equal
    // page row 37 + 2 = 39, column 2.
    size_t wrong = 0;
    for (int y = 0; y < rows * scale; ++y)
      for (size_t x = 0; x < line; ++x)
        wrong += out[size_t(y) * line + x] !=
                 page[size_t(first + y / scale) * screenWidth + x / size_t(scale)];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(out.back(), 0xDEADBEEF) << "wrote past the band";
  }
}
