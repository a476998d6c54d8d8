// The console's copy and paste in the browser: the page's paste event and
// the browser's clipboard, with no selections to serve and no threads.
#include "platform/clipboard.h"

#include <cstdint>

#include "base/cp437.h"
#include "platform/web/web.h"

namespace {

constexpr size_t maxPaste = 64 * 1024;

// The browser hands over well-formed UTF-8; characters code page 437 lacks
// are dropped, Unicode's first 256 codes read as Latin-1 to keep controls.
std::string cp437FromBrowser(const std::string& utf8) {
  std::string text;
  for (size_t i = 0; i < utf8.size() && text.size() < maxPaste;) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      code = code << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += length;
    int c = code <= 0xFF ? cp437FromLatin1(static_cast<uint8_t>(code)) : cp437FromUnicode(code);
    if (c >= 0) text.push_back(static_cast<char>(c));
  }
  return text;
}

void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

} // namespace

std::string webClipboardGet(int selection) {
  return selection == selectionClipboard ? cp437FromBrowser(takePastedText()) : std::string();
}

int webClipboardSet(const std::string& text, int selection) {
  const std::string line = text.substr(0, text.find('\0'));
  if (selection != selectionClipboard || line.empty()) return 0;
  std::string utf8;
  for (char c : line) appendUtf8(utf8, unicodeFromCp437(static_cast<uint8_t>(c)));
  copyText(utf8);
  return 1;
}

void webClipboardShutdown() {}
