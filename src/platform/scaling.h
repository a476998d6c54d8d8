// Integer scaling of the 1024 x 768 picture: the scale a work area gives by
// default, where the picture sits in a window of any size, and the
// client-side pass that enlarges rows of a page where the server cannot.
#pragma once

#include <cstdint>

constexpr int maxScale = 8;     // the largest scale --scale accepts
constexpr int maxAutoScale = 4; // the largest one chosen without it

// Where the picture stands in a window: each page pixel a scale x scale
// block, its top-left corner at (x, y), negative when a window smaller than
// the picture crops it on both sides.
struct PictureLayout {
  int scale = 1;
  int x = 0, y = 0;
};

// The largest scale up to maxAutoScale whose window fits the area; 1 when
// none does.
int defaultScale(int areaWidth, int areaHeight);

// The largest scale up to maxScale that fits the window, centred in it.
PictureLayout fitPicture(int windowWidth, int windowHeight);

// Rows [firstRow, firstRow + rows) of a 1024-pixel-wide page, each pixel
// written as a scale x scale block into `out`: rows * scale lines of
// 1024 * scale pixels.
void scaleRows(const uint32_t* page, int firstRow, int rows, int scale, uint32_t* out);
