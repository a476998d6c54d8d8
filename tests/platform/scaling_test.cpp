// Scaling: the default scale and window size a work area gives, the
// picture's place in a window of any size and in fullscreen, and the
// client-side pass against a plain one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/platform.h"
#include "platform/scaling.h"

// A scale s fits when 1024 * s by 768 * s lies inside the work area on both sides, so one pixel
// less on either side of 2048x1536 drops the answer from 2 to 1. The result stays within 1 to 4:
// 8192x6144 has room for 8 and still gives 4, while 800x600 and an empty area give 1 although the
// page does not fit there.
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

// The space left over is halved and rounded down: 1251x901 at 1x leaves 227 and 133, hence x 113
// and y 66. Unlike the default scale this one goes past 4, but it is held at 8: 20000x20000 would
// have room for 19.
TEST(Scaling, PictureIsCentredAtTheLargestScaleThatFits) {
  struct Row {
    int width, height, scale, x, y;
  } rows[] = {
      {1024, 768, 1, 0, 0},        {1600, 1200, 1, 288, 216},  {2048, 1536, 2, 0, 0},
      {1251, 901, 1, 113, 66},     {2049, 1537, 2, 0, 0},      {3840, 2160, 2, 896, 312},
      {9000, 7000, 8, 404, 428},   {20000, 20000, 8, 5904, 6928},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    PictureLayout layout = fitPicture(row.width, row.height);
    EXPECT_EQ(layout.scale, row.scale);
    EXPECT_EQ(layout.x, row.x);
    EXPECT_EQ(layout.y, row.y);
    EXPECT_FALSE(layout.resampled);
    EXPECT_EQ(layout.width, screenWidth * row.scale);
  }
}

// A window smaller than the page used to crop it on every side.
TEST(Scaling, WindowSmallerThanThePageShowsItWholeShrunk) {
  // The shrunk picture is 4k by 3k for the largest whole k that fits, so its ratio stays exact.
  // 600x400 gives k = min(150, 133) = 133, a picture of 532x399 with 68 columns to spare, hence x
  // 34. One column short of the page, 1023x768, k falls to 255 and both sides shrink, to 1020x765.
  struct Row {
    int width, height, x, y, pictureWidth, pictureHeight;
  } rows[] = {
      {800, 600, 0, 0, 800, 600},   {600, 400, 34, 0, 532, 399}, {1366, 700, 217, 0, 932, 699},
      {1023, 768, 1, 1, 1020, 765}, {1024, 767, 2, 1, 1020, 765}, {4, 3, 0, 0, 4, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    PictureLayout layout = fitPicture(row.width, row.height);
    EXPECT_TRUE(layout.resampled);
    EXPECT_EQ(layout.x, row.x);
    EXPECT_EQ(layout.y, row.y);
    EXPECT_EQ(layout.width, row.pictureWidth);
    EXPECT_EQ(layout.height, row.pictureHeight);
    EXPECT_LE(layout.x + layout.width, row.width);
    EXPECT_LE(layout.y + layout.height, row.height);
  }
}

// Fullscreen fills the largest 4 : 3 area; a whole scale only where it
// covers 90 % of it, and whole pixels keep the whole scale always.
TEST(Scaling, FullscreenFillsTheLargestFourByThreeArea) {
  // Scale 0 marks a resampled picture, which has no whole scale; width and height alone then give
  // its size.
  struct Row {
    int width, height;
    bool wholePixels, resampled;
    int scale, x, y, pictureWidth, pictureHeight;
  } rows[] = {
      {1920, 1080, false, true, 0, 240, 0, 1440, 1080},
      {1920, 1080, true, false, 1, 448, 156, 1024, 768},
      {1280, 1024, false, true, 0, 0, 32, 1280, 960},
      {1080, 800, false, false, 1, 28, 16, 1024, 768},   // 1x covers 91 % of 1064 x 798
      {1100, 820, false, true, 0, 4, 0, 1092, 819},      // and 88 % of this
      {2048, 1536, false, false, 2, 0, 0, 2048, 1536},
      {2560, 1440, false, true, 0, 320, 0, 1920, 1440},
      {3840, 2160, false, true, 0, 480, 0, 2880, 2160},
      {3840, 2160, true, false, 2, 896, 312, 2048, 1536},
      {800, 600, false, true, 0, 0, 0, 800, 600},
      {800, 600, true, true, 0, 0, 0, 800, 600},         // below 1x whole pixels shrink too
      {1024, 768, false, false, 1, 0, 0, 1024, 768},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) +
                 (row.wholePixels ? " whole pixels" : ""));
    PictureLayout layout = fillPicture(row.width, row.height, row.wholePixels);
    EXPECT_EQ(layout.resampled, row.resampled);
    EXPECT_EQ(layout.scale, row.scale);
    EXPECT_EQ(layout.x, row.x);
    EXPECT_EQ(layout.y, row.y);
    EXPECT_EQ(layout.width, row.pictureWidth);
    EXPECT_EQ(layout.height, row.pictureHeight);
  }
}

// A request of 0 asks for the default scale, and cut is set only when an explicit request had to
// be reduced: 800x600 gives the same window for 0 and 1, but only 1 reports a cut. An explicit
// scale may exceed the default's limit of 4, as the 8 in the last row does.
TEST(Scaling, WindowSizeIsCutToTheWorkArea) {
  struct Row {
    int requested, areaWidth, areaHeight, width, height, scale;
    bool cut;
  } rows[] = {
      {0, 1280, 1000, 1024, 768, 1, false}, {0, 3840, 2100, 2048, 1536, 2, false},
      {2, 1280, 1024, 1024, 768, 1, true},  {4, 2560, 1600, 2048, 1536, 2, true},
      {3, 4000, 3000, 3072, 2304, 3, false}, {1, 800, 600, 800, 600, 0, true},
      {0, 800, 600, 800, 600, 0, false},    {0, 1366, 699, 932, 699, 0, false},
      {8, 9000, 7000, 8192, 6144, 8, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.requested) + " in " + std::to_string(row.areaWidth) + "x" +
                 std::to_string(row.areaHeight));
    WindowSize size = windowSize(row.requested, row.areaWidth, row.areaHeight);
    EXPECT_EQ(size.width, row.width);
    EXPECT_EQ(size.height, row.height);
    EXPECT_EQ(size.scale, row.scale);
    EXPECT_EQ(size.cut, row.cut);
  }
}

TEST(Scaling, ScaledRowsMatchAPlainBlockCopyAtEveryScale) {
  // The fixed seed gives the same page every run, and random pixels make a copy from the wrong row
  // or column show up as mismatches.
  std::mt19937 random(7);
  std::vector<uint32_t> page(size_t(screenWidth) * screenHeight);
  for (uint32_t& p : page) p = random();
  for (int scale = 1; scale <= maxScale; ++scale) {
    SCOPED_TRACE(scale);
    const int first = 37, rows = 5; // a band away from the top
    const size_t line = size_t(screenWidth) * size_t(scale);
    // One element more than the band needs, holding a marker that must survive the call.
    std::vector<uint32_t> out(line * size_t(rows * scale) + 1, 0xDEADBEEF);
    scaleRows(page.data(), first, rows, scale, out.data());
    // Mismatches are counted and checked once per scale, so a broken scaler gives one failure
    // instead of one for each pixel.
    size_t wrong = 0;
    // The output starts at the band's own first row, not the page's: at scale 3, output row 7
    // comes from page row 37 + 7 / 3 = 39.
    for (int y = 0; y < rows * scale; ++y)
      for (size_t x = 0; x < line; ++x)
        wrong += out[size_t(y) * line + x] !=
                 page[size_t(first + y / scale) * screenWidth + x / size_t(scale)];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(out.back(), 0xDEADBEEF) << "wrote past the band";
  }
}
