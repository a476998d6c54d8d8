// A test font that makes drawn characters readable back from the page: row 0
// of each glyph spells its code in bits (most significant leftmost), row 1 is
// a full line in the drawn colour, the rest is empty.
#pragma once

#include <cstdint>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

// Headless platform with the code font, page 0 cleared; the clock as given.
inline void useCodeFont(double clock = 1000.0) {
  usePlatform(headlessBackend());
  for (int c = 0; c < 256; ++c) {
    platform.font[c][0] = static_cast<uint8_t>(c);
    platform.font[c][1] = 0xFF;
    for (int r = 2; r < 8; ++r) platform.font[c][r] = 0;
  }
  platform.fontLoaded = true;
  std::string error;
  openWindow("t", error);
  selectPages(0, 1);
  clearPage();
  setHeadlessClock(clock);
}

// The character whose top-left pixel is (x, y); 0 where nothing was drawn.
// The cell must lie on a black page, drawn once.
inline int codeAt(int x, int y) {
  if (readPixel(x, y + 1) == 0xFF000000u) return 0;
  int code = 0;
  for (int c = 0; c < 8; ++c)
    if (readPixel(x + c, y) == readPixel(x, y + 1)) code |= 0x80 >> c;
  return code;
}

// The colour of the character at (x, y); black where nothing was drawn.
inline uint32_t colourAt(int x, int y) { return readPixel(x, y + 1); }

// The text of `length` characters from (x, y).
inline std::string textAt(int x, int y, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(codeAt(x + 8 * i, y));
  return text;
}

// Pixels that are not black.
inline int litPixels() {
  int lit = 0;
  for (uint32_t p : drawingPage().pixels) lit += p != 0xFF000000u;
  return lit;
}
