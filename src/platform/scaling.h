// Scaling of the 1024 x 768 picture: the window a work area gives, where
// the picture stands in a window of any size (a whole scale, or resampled
// where no whole scale fits well), and the client-side pass that enlarges
// rows of a page where the server cannot.
#pragma once

#include <cstdint>

constexpr int maxScale = 8;     // the largest scale --scale accepts
constexpr int maxAutoScale = 4; // the largest one chosen without it

// Where the picture stands in a window: width x height pixels with their
// top-left corner at (x, y), negative when a window smaller than the
// picture crops it on both sides. At a whole scale each page pixel is a
// scale x scale block; resampled, the page is averaged by area into the
// picture's size (shrunk, or enlarged by a fraction).
struct PictureLayout {
  int scale = 1;
  bool resampled = false; // then scale is 0
  int x = 0, y = 0;
  int width = 1024, height = 768;
};

// The largest scale up to maxAutoScale whose window fits the area; 1 when
// none does.
int defaultScale(int areaWidth, int areaHeight);

// The size of a window (not fullscreen) in a work area: `requested` x the
// page (0 for defaultScale), cut to the largest whole scale that fits; on an
// area smaller than the page, the largest 4 : 3 size that fits.
struct WindowSize {
  int width = 1024, height = 768;
  int scale = 1; // 0 when the window is smaller than the page
  bool cut = false; // the requested scale did not fit
};
WindowSize windowSize(int requested, int areaWidth, int areaHeight);

// The largest 4 : 3 size inside the area, at least 4 x 3.
void largest43(int areaWidth, int areaHeight, int& width, int& height);

// A window's picture: the largest whole scale up to maxScale that fits,
// centred; in a window smaller than the page, the page shrunk to the
// largest 4 : 3 size that fits.
PictureLayout fitPicture(int windowWidth, int windowHeight);

// A fullscreen (or browser) picture: the largest 4 : 3 area that fits, at a
// whole scale when one covers at least 90 % of that area, else resampled to
// it, centred. `wholePixels` keeps fitPicture's whole scales.
PictureLayout fillPicture(int windowWidth, int windowHeight, bool wholePixels);

// Rows [firstRow, firstRow + rows) of a 1024-pixel-wide page, each pixel
// written as a scale x scale block into `out`: rows * scale lines of
// 1024 * scale pixels.
void scaleRows(const uint32_t* page, int firstRow, int rows, int scale, uint32_t* out);
