// Name interning, the drawing of glyphs and tiles, and their colour shifts.
#include "world/tile.h"

#include <mutex>
#include <unordered_set>

#include "base/numbers.h"
#include "noise/random.h"
#include "platform/platform.h"

const std::string Name::empty_;

namespace {
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The name pool. Any thread may intern a name, under `lock`; the texts it
// holds never move or change, so a Name reads its text without the lock.
// Names are few and live for the whole run; the set never shrinks.
struct NamePool {
  std::mutex lock;
  std::unordered_set<std::string, NameHash, std::equal_to<>> texts;
};
// Made on first use, since Names in statics of other files are made before
// this file's statics may be; never destroyed, since they outlive them too.
NamePool& namePool() {
  static NamePool& pool = *new NamePool;
  return pool;
}
} // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  NamePool& pool = namePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  auto found = pool.texts.find(text);
  if (found == pool.texts.end()) found = pool.texts.emplace(text).first;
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

void shiftGlyph(Glyph& glyph, int32_t d) {
  glyph.r = clampChannel(glyph.r + d);
  glyph.g = clampChannel(glyph.g + d);
  glyph.b = clampChannel(glyph.b + d);
}

void jitterTile(Tile& tile, int16_t amount) {
  // An empty layer costs no draw, so the draws depend on which layers exist.
  if (tile.top.symbol != 0) shiftGlyph(tile.top, randomInt(-int32_t(amount), amount));
  if (tile.ground.symbol != 0) shiftGlyph(tile.ground, randomInt(-int32_t(amount), amount));
}

std::string glyphKey(const Glyph& glyph) {
  return std::to_string(glyph.symbol) + std::to_string(glyph.r) + std::to_string(glyph.g) +
         std::to_string(glyph.b);
}
