// Glyph, Tile and ViewGrid: the values that carry the world from the
// generators to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "world/view_geometry.h"

// An immutable, interned name. Copies share the one stored text, which
// never changes, so they behave as independent values and cost nothing.
class Name {
 public:
  Name() = default;
  Name(const char* text) : Name(std::string_view(text)) {}
  Name(std::string_view text);
  Name(const std::string& text) : Name(std::string_view(text)) {}

  const std::string& str() const { return text_ ? *text_ : empty_; }
  bool empty() const { return text_ == nullptr; }
  size_t size() const { return str().size(); }
  friend bool operator==(const Name& a, const Name& b) { return a.text_ == b.text_; }
  friend bool operator==(const Name& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const Name& a, const char* b) { return a.str() == b; }

 private:
  const std::string* text_ = nullptr; // nullptr for the empty name
  static const std::string empty_;
};

struct Glyph {
  uint8_t r = 0, g = 0, b = 0;
  uint8_t symbol = 0; // 0: the layer is empty and not drawn
  uint8_t flag = 0;   // carried by copies, set by nothing
  Name name;

  Glyph() = default;
  Glyph(uint8_t symbol, uint8_t r, uint8_t g, uint8_t b, Name name)
      : r(r), g(g), b(b), symbol(symbol), name(name) {}
};

uint32_t glyphColour(const Glyph& glyph); // 0xFF000000 | r << 16 | g << 8 | b
void drawGlyph(const Glyph& glyph, long long x, long long y);

struct Tile;
using TileGenerator = Tile (*)(int32_t worldX, int32_t worldY);
using TileAnimator = Tile (*)(Tile generated, int32_t worldX, int32_t worldY);

constexpr int32_t tileSolid = 1; // bit 0 of Tile::flags

struct Tile {
  Glyph top;    // drawn last
  Glyph ground; // drawn first
  int32_t flags = 0;
  TileAnimator animator = nullptr;

  Tile() = default;
  Tile(const Glyph& top, const Glyph& ground, int32_t flags, TileAnimator animator)
      : top(top), ground(ground), flags(flags), animator(animator) {}
};

void drawTile(const Tile& tile, long long x, long long y);

void shiftGlyph(Glyph& glyph, int32_t d); // each channel + d, clamped to 0..255
// Shifts each non-empty layer by one draw of the shared sequence in
// [-amount, amount], top first.
void jitterTile(Tile& tile, int16_t amount);
std::string glyphKey(const Glyph& glyph); // "46120600": symbol, r, g, b

// Columns lie together: index = (dx + 36) * 73 + (dy + 36).
constexpr int cellIndex(int dx, int dy) { return (dx + viewRadius) * viewSide + (dy + viewRadius); }

struct ViewGrid {
  int32_t originX = 0;
  int32_t originY = 0;
  uint8_t stale = 255; // 255: nothing held may be reused
  Tile tiles[viewCells];
  TileGenerator generator = nullptr;

  ViewGrid(int32_t originX = 0, int32_t originY = 0, TileGenerator generator = nullptr)
      : originX(originX), originY(originY), generator(generator) {}

  Tile& tileAt(int dx, int dy) { return tiles[cellIndex(dx, dy)]; }
  const Tile& tileAt(int dx, int dy) const { return tiles[cellIndex(dx, dy)]; }
  void markStale() { stale = 255; }
};

