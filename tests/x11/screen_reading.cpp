// Reading a capture of the game's window back, glyph by glyph.
#include "x11/screen_reading.h"

#include "platform/headless/headless.h"
#include "platform/platform.h"

bool loadGameFont(std::string& error) {
  usePlatform(headlessBackend());
  return openWindow("font", error) && platform.fontLoaded;
}

namespace {

// The glyph whose ink is exactly `rows`; printable ASCII first, so that a
// shape the font repeats elsewhere reads as the plain character.
int glyphOf(const uint8_t rows[8]) {
  auto same = [&](int code) {
    for (int r = 0; r < 8; ++r)
      if (platform.font[code][r] != rows[r]) return false;
    return true;
  };
  for (int code = 32; code < 127; ++code)
    if (same(code)) return code;
  for (int code = 0; code < 256; ++code)
    if (same(code)) return code;
  return -1;
}

} // namespace

std::string readText(const std::vector<uint32_t>& pixels, int x, int y, int cells) {
  std::string text;
  if (pixels.size() != 1024u * 768u) return text;
  for (int cell = 0; cell < cells; ++cell) {
    uint8_t rows[8] = {};
    bool any = false;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (pixelAt(pixels, x + 8 * cell + c, y + r) != 0) {
          rows[r] |= static_cast<uint8_t>(0x80 >> c);
          any = true;
        }
    int code = any ? glyphOf(rows) : ' ';
    text += code < 0 ? '?' : static_cast<char>(code);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool showsCraft(const std::vector<uint32_t>& pixels, int symbol) {
  if (pixels.size() != 1024u * 768u) return false;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      bool ink = platform.font[symbol][r] & (0x80 >> c);
      if (ink != (pixelAt(pixels, 512 + c, 344 + r) == craftRgb)) return false;
    }
  return true;
}
