// Strict UTF-8 decoding.
#include "base/utf8.h"

// Turns UTF-8 bytes into code points and back. decodeUtf8 repeats decodeUtf8Char until the text
// ends or a character gives -1. The lead byte is read unchecked, so pos must lie below text.size()
// on entry.
int32_t decodeUtf8Char(std::string_view text, size_t& pos) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  // Every failing return leaves pos here, one byte on; only success moves it further.
  const size_t start = pos++;
  const unsigned lead = byte(start);
  // 80 to BF are continuation bytes, and C0 and C1 could only start overlong forms.
  const int extra = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2
                                                      : lead < 0xF5 ? 3 : -1;
  if (extra < 0 || start + static_cast<size_t>(extra) >= text.size()) return -1;
  // The mask keeps the lead's payload: E2 has extra 2, mask 0x0F, and gives 2.
  uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(start + size_t(k)) & 0xC0) != 0x80) return -1;
    code = (code << 6) | (byte(start + size_t(k)) & 0x3F);
  }
  // The smallest code for each length: E0 80 80 decodes to 0, below 0x800, and is refused.
  static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  pos = start + static_cast<size_t>(extra) + 1;
  return static_cast<int32_t>(code);
}

bool decodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  for (size_t pos = 0; pos < text.size();) {
    const int32_t code = decodeUtf8Char(text, pos);
    if (code < 0) return false;
    out.push_back(static_cast<char32_t>(code));
  }
  return true;
}

void appendUtf8(std::string& out, uint32_t code) {
  const auto put = [&](uint32_t byte) { out += static_cast<char>(byte); };
  if (code < 0x80) return put(code);
  if (code < 0x800) {
    put(0xC0 | code >> 6);
  } else if (code < 0x10000) {
    put(0xE0 | code >> 12);
    put(0x80 | (code >> 6 & 0x3F));
  } else {
    put(0xF0 | code >> 18);
    put(0x80 | (code >> 12 & 0x3F));
    put(0x80 | (code >> 6 & 0x3F));
  }
  put(0x80 | (code & 0x3F));
}
