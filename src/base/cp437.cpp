// The code page 437 table and its reverse lookups.
#include "base/cp437.h"

#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Translates characters between code page 437, Unicode and Latin-1 through one forward mapping,
// unicodeOf, and a reverse table sorted from it at compile time. The text functions at the end
// convert one character at a time with the single-code functions. The Latin-1 pair treats codes
// below 32 as controls, whereas the Unicode pair treats them as graphics, so the two are not
// interchangeable there.
constexpr uint16_t lowGraphics[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by code minus 128; the number beside a row is the code of its first entry.
constexpr uint16_t highHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Code 127 needs its own case, as it is a graphic here and not the DEL of ASCII. The argument must
// lie within 0 to 255.
constexpr uint32_t unicodeOf(int code) {
  if (code < 32) return lowGraphics[code];
  if (code == 127) return 0x2302;
  if (code < 128) return static_cast<uint32_t>(code);
  return highHalf[code - 128];
}

// (code point, code) sorted by code point; every code point occurs once.
constexpr std::array<std::pair<uint32_t, uint8_t>, 256> buildReverse() {
  std::array<std::pair<uint32_t, uint8_t>, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = {unicodeOf(c), static_cast<uint8_t>(c)};
  std::sort(table.begin(), table.end());
  return table;
}

// Being computed from unicodeOf, the reverse lookup follows when an entry in the tables above
// changes. A duplicated code point would leave one of its codes unreachable.
constexpr auto reverseTable = buildReverse();

} // namespace

uint32_t unicodeFromCp437(uint8_t code) { return unicodeOf(code); }

int cp437FromUnicode(uint32_t codePoint) {
  // Printable ASCII maps to itself and skips the search. 127 is left out because U+007F has no
  // code, so it must reach the search and give -1.
  if (codePoint >= 32 && codePoint < 127) return static_cast<int>(codePoint);
  // Pairs compare by code point first, and 0 is the lowest code, so the search lands on the
  // matching entry if there is one.
  auto it = std::lower_bound(reverseTable.begin(), reverseTable.end(),
                             std::pair<uint32_t, uint8_t>{codePoint, 0});
  if (it == reverseTable.end() || it->first != codePoint) return -1;
  return it->second;
}

int cp437FromLatin1(uint8_t latin1) {
  // Without this, Tab would be looked up as U+0009, which the table lacks, and give -1. Other
  // characters use the table: 0xE9 gives 130 and 0xB6 gives 20.
  if (latin1 < 32) return latin1;
  return cp437FromUnicode(latin1);
}

int latin1FromCp437(uint8_t code) {
  // Code 20 therefore returns as control 20 and not as 0xB6, so that character does not survive a
  // round trip.
  if (code < 32) return code;
  uint32_t u = unicodeOf(code);
  if (u > 0xFF || (u >= 0x7F && u < 0xA0)) return -1;
  return static_cast<int>(u);
}

std::string cp437FromPaste(std::string_view bytes) {
  std::string text;
  std::u32string codes;
  // The whole paste is judged at once: one invalid sequence makes every byte count as Latin-1. C3
  // A9 decodes to U+00E9 and gives 130, as does a lone E9 through the fallback.
  if (decodeUtf8(bytes, codes)) {
    for (char32_t code : codes) {
      // Latin-1 is Unicode's first 256 codes; its path keeps the controls.
      int c = code <= 0xFF ? cp437FromLatin1(static_cast<uint8_t>(code)) : cp437FromUnicode(code);
      if (c >= 0) text.push_back(static_cast<char>(c));
    }
    return text;
  }
  for (char b : bytes) {
    int c = cp437FromLatin1(static_cast<unsigned char>(b));
    if (c >= 0) text.push_back(static_cast<char>(c));
  }
  return text;
}

std::string latin1FromCp437Text(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    int b = latin1FromCp437(static_cast<unsigned char>(c));
    // Each code yields exactly one byte, so the length and positions of the text are kept.
    bytes.push_back(b >= 0 ? static_cast<char>(b) : '?');
  }
  return bytes;
}
