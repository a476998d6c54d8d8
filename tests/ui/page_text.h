// Reads text back from the drawing page by matching each 8x8 cell against
// the loaded font, so screen tests check what the player would see.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

struct TextCell {
  int code = ' '; // ' ' for a cell without foreground; -1 when no glyph fits
  uint32_t colour = 0; // the foreground colour, 0 for a blank cell
};

// The cell at text column/row (1-based) on a black background.
inline TextCell readCell(int column, int row) {
  const int x0 = 8 * (column - 1), y0 = 8 * (row - 1);
  TextCell cell;
  bool found = false;
  for (int i = 0; i < 64 && !found; ++i) {
    uint32_t p = readPixel(x0 + i % 8, y0 + i / 8);
    if (p != 0xFF000000u) cell.colour = p, found = true;
  }
  if (!found) return cell;
  uint8_t rows[8] = {};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      uint32_t p = readPixel(x0 + c, y0 + r);
      if (p == cell.colour) rows[r] |= uint8_t(0x80 >> c);
      else if (p != 0xFF000000u) return {-1, cell.colour}; // two colours: not one glyph
    }
  // Printable ASCII first, so a glyph the font repeats reads as the usual letter.
  auto matches = [&](int code) {
    for (int r = 0; r < 8; ++r)
      if (platform.font[code][r] != rows[r]) return false;
    return true;
  };
  for (int code = 33; code < 127; ++code)
    if (matches(code)) return {code, cell.colour};
  for (int code = 0; code < 256; ++code)
    if ((code < 33 || code >= 127) && matches(code)) return {code, cell.colour};
  return {-1, cell.colour};
}

// The row's text from column 1, trailing blanks removed; '?' marks unreadable cells.
inline std::string readRow(int row) {
  std::string text;
  for (int column = 1; column <= textColumns; ++column) {
    int code = readCell(column, row).code;
    text += code < 0 ? '?' : static_cast<char>(code);
  }
  return text.erase(text.find_last_not_of(' ') + 1);
}

// A headless window with the real font; pages cleared, keys empty.
inline void openHeadlessWindow() {
  usePlatform(headlessBackend());
  std::string error;
  ASSERT_TRUE(openWindow("t", error)) << error;
}
