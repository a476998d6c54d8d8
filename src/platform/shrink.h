// The 1024 x 768 picture shrunk smoothly for a window smaller than it: each
// output pixel is the average of the page pixels it covers, weighted by the
// area covered, so every row of every glyph contributes and none is dropped.
// The same average enlarges by a fraction: that is each page pixel blown up
// to the next whole scale and the result averaged down by area, so an edge
// blends over one output pixel at most and stays crisp. Integer arithmetic
// throughout, so the result is the same on every build.
#pragma once

#include <cstdint>
#include <vector>

// The page pixels one output pixel covers along one axis: `count` pixels
// from `first`, their weights at `weights[offset]` summing to the page's
// length along that axis.
struct ShrinkSpan {
  int32_t first = 0, count = 0, offset = 0;
};

// What one resampling thread keeps between output rows: page rows summed
// across, width x 4 lanes each (blue, green, red, unused), in a ring of
// downTaps.taps slots (an output row needs that many, and the next one the
// same or later ones), and one output row's column sums.
struct ShrinkRing {
  std::vector<uint32_t> rowSums;
  std::vector<int> slotRow; // the page row a slot holds; -1 for none
  std::vector<uint32_t> outRow;
};

struct ShrinkPlan {
  int width = 0, height = 0;          // the output; 0 until planned
  std::vector<ShrinkSpan> across, down;
  std::vector<uint32_t> weights;
  // The same spans padded with zero weights to one even number of taps per
  // axis, for loops of fixed length: output o weighs page pixels
  // first[o] .. first[o] + taps - 1 by tapWeights[o * taps ..].
  struct Taps {
    int taps = 0;
    std::vector<int32_t> first;
    std::vector<int16_t> tapWeights; // each at most 1024
  } acrossTaps, downTaps;
  // One for each thread a large resample is split over, each taking a band
  // of output rows; the first serves a resample on the calling thread.
  std::vector<ShrinkRing> rings;
};

// Plans a shrink to width x height, each from 1 up to the page's own size;
// false (and nothing planned) outside that.
bool planShrink(ShrinkPlan& plan, int width, int height);

// Plans a resample to width x height, each from 1 up to maxScale times the
// page's own size; false (and nothing planned) outside that.
bool planResample(ShrinkPlan& plan, int width, int height);

// The shrunk picture of a 1024 x 768 page of 0xAARRGGBB pixels, as
// width x height pixels of R, G, B, 255 bytes (a canvas's order).
void shrinkPage(ShrinkPlan& plan, const uint32_t* page, uint8_t* rgba);

// After a shrinkPage with the same plan, shrinks again only what page rows
// [first, last] reach: output rows [outFirst, outLast] are rewritten (none,
// outFirst > outLast, for an empty range).
void shrinkRows(ShrinkPlan& plan, const uint32_t* page, int first, int last, uint8_t* rgba, int& outFirst,
                int& outLast);

// The same for any plan, written as width x height 0xFFRRGGBB pixels (a
// page's form) into `pixels`; a large one in bands on several threads,
// with the same result.
void resampleRows(ShrinkPlan& plan, const uint32_t* page, int first, int last, uint32_t* pixels,
                  int& outFirst, int& outLast);
