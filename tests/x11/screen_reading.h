// Reading a capture of the game's window back: its text, the craft's cell
// and the view area, with the font of the in-process headless platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/view_geometry.h"

constexpr uint32_t craftRgb = 0x96FA96;

// Opens the headless platform so that platform.font holds the glyphs the game
// draws with; false (with the reason) when the font cannot be loaded.
bool loadGameFont(std::string& error);

// The `cells` characters drawn at (x, y), every non-black pixel taken as ink;
// blank cells read as spaces, cells that match no glyph as '?'. Trailing
// spaces are dropped.
std::string readText(const std::vector<uint32_t>& pixels, int x, int y, int cells);

// Whether the craft's cell at (512, 344) shows exactly `symbol` in the
// craft's colour.
bool showsCraft(const std::vector<uint32_t>& pixels, int symbol);

inline uint32_t pixelAt(const std::vector<uint32_t>& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
}
