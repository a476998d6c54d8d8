// Name interning and the drawing of glyphs and tiles.
#include "world/tile.h"

#include <unordered_set>

#include "platform/platform.h"

const std::string Name::empty_;

namespace {
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
} // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  // Names are few and live for the whole run; the set never shrinks.
  static auto* pool = new std::unordered_set<std::string, NameHash, std::equal_to<>>();
  auto found = pool->find(text);
  if (found == pool->end()) found = pool->emplace(text).first;
  text_ = &*found;
}

uint32_t glyphColour(const Glyph& glyph) {
  return 0xFF000000u | uint32_t(glyph.r) << 16 | uint32_t(glyph.g) << 8 | glyph.b;
}

void drawGlyph(const Glyph& glyph, long long x, long long y) {
  char text = static_cast<char>(glyph.symbol);
  drawText(x, y, std::string_view(&text, 1), glyphColour(glyph));
}

void drawTile(const Tile& tile, long long x, long long y) {
  drawCellLayers(x, y, tile.ground.symbol, glyphColour(tile.ground), tile.top.symbol,
                 glyphColour(tile.top));
}
