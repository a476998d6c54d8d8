// The picture a surface holding one picture for both pages (the browser's
// canvas) last showed, brought up to each page presented cell by cell.
// A page's changed cells say only what differs from that page's own last
// showing, two presents back; what the other page put in between is known
// from the cells the last update changed, so those are checked again too.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct PictureMirror {
  std::vector<uint32_t> pixels;       // empty: nothing is known to be shown
  std::vector<uint8_t> rgba;          // the same picture as R, G, B, 255 bytes: a canvas's order
  uint64_t updated[textRows][2] = {}; // cells whose pixels the last update changed
  int firstRow = 0, lastRow = -1;     // the pixel rows those cells span; none when last < first
};

// Brings the mirror to `page`; false when not one pixel changed.
bool updateMirror(PictureMirror& mirror, const Page& page);
