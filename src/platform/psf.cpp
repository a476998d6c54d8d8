// The PC screen font reader, and the code page 437 font put together from
// console fonts: one font supplies the layout; the few codes where it departs
// from code page 437 are looked up by Unicode in a font that carries a table.
// Only the build (tools/font_table.cpp) and the tests run it: the program
// carries the glyphs it made.
#include "platform/psf.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/utf8.h"

namespace {

// Laid out as code page 437 except at three codes (it is the Nordic page),
// whose characters are then looked up by Unicode.
constexpr const char* layoutFontFile = "cp865-8x8.psf.gz";
struct Exception {
  int code;
  uint32_t unicode;
};
constexpr Exception layoutExceptions[] = {{155, 0x00A2}, {157, 0x00A5}, {175, 0x00BB}};
// The Latin-1 font of the same design, searched for the exceptions by Unicode.
constexpr const char* unicodeFontFile = "iso01.f08.psf.gz";

// Fonts are a few kilobytes; a bigger stream is not a font.
constexpr size_t maxFontBytes = 1 << 20;

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  bytes.clear();
  uint8_t buffer[8192];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() > maxFontBytes) break;
  }
  bool failed = got < 0 || bytes.size() > maxFontBytes;
  gzclose(file);
  if (failed) error = path + ": unreadable or too large";
  return !failed;
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// PSF1 table: 16-bit code points per glyph, 0xFFFE opens a sequence (skipped),
// 0xFFFF ends the glyph. A short table keeps what it holds.
void readPsf1Table(const uint8_t* p, size_t size, PsfFont& font) {
  size_t pos = 0;
  for (int g = 0; g < font.glyphCount && pos + 1 < size; ++g) {
    bool sequence = false;
    while (pos + 1 < size) {
      uint32_t v = p[pos] | static_cast<uint32_t>(p[pos + 1]) << 8;
      pos += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) sequence = true;
      else if (!sequence) font.unicode.push_back({v, g});
    }
  }
}

// PSF2 table: UTF-8 per glyph, 0xFE opens a sequence (skipped), 0xFF ends it.
void readPsf2Table(const uint8_t* p, size_t size, PsfFont& font) {
  const std::string_view text(reinterpret_cast<const char*>(p), size);
  size_t pos = 0;
  for (int g = 0; g < font.glyphCount && pos < size; ++g) {
    bool sequence = false;
    while (pos < size) {
      if (p[pos] == 0xFF) {
        ++pos;
        break;
      }
      if (p[pos] == 0xFE) {
        sequence = true;
        ++pos;
        continue;
      }
      int32_t v = decodeUtf8Char(text, pos);
      if (v >= 0 && !sequence) font.unicode.push_back({static_cast<uint32_t>(v), g});
    }
  }
}

bool parsePsf(const std::vector<uint8_t>& d, PsfFont& font, std::string& why) {
  font = PsfFont();
  size_t dataStart = 0;
  bool psf1 = d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04;
  bool psf2 = d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86;
  bool hasTable = false;
  if (psf1) {
    font.glyphCount = d[2] & 1 ? 512 : 256;
    font.width = 8;
    font.height = font.bytesPerGlyph = d[3];
    hasTable = (d[2] & 6) != 0;
    dataStart = 4;
  } else if (psf2) {
    uint32_t header = le32(&d[8]), flags = le32(&d[12]), count = le32(&d[16]);
    uint32_t charSize = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
    if (header < 32 || count == 0 || count > 65536 || width == 0 || width > 64 ||
        height == 0 || height > 64 || charSize != height * ((width + 7) / 8)) {
      why = "bad PSF2 header";
      return false;
    }
    font.glyphCount = static_cast<int>(count);
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    font.bytesPerGlyph = static_cast<int>(charSize);
    hasTable = (flags & 1) != 0;
    dataStart = header;
  } else {
    why = "not a PSF font";
    return false;
  }
  size_t glyphBytes = static_cast<size_t>(font.glyphCount) * font.bytesPerGlyph;
  if (font.bytesPerGlyph == 0 || dataStart > d.size() || d.size() - dataStart < glyphBytes) {
    why = "truncated glyph data";
    return false;
  }
  font.glyphs.assign(d.begin() + dataStart, d.begin() + dataStart + glyphBytes);
  const uint8_t* table = d.data() + dataStart + glyphBytes;
  size_t tableSize = d.size() - dataStart - glyphBytes;
  if (hasTable && psf1) readPsf1Table(table, tableSize, font);
  if (hasTable && psf2) readPsf2Table(table, tableSize, font);
  // The first glyph listed for a code point wins.
  std::stable_sort(font.unicode.begin(), font.unicode.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

// The first usable 8x8 copy of file in dirs; reasons for the unusable ones
// collect in notes.
bool findFont(const std::vector<std::string>& dirs, const char* file, PsfFont& font,
              std::string& notes) {
  for (const std::string& dir : dirs) {
    std::string path = dir + "/" + file;
    std::string why;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, why)) continue; // absent here: not worth a note
    if (!parsePsf(bytes, font, why)) {
      notes += "; " + path + ": " + why;
      continue;
    }
    if (font.width != 8 || font.height != 8) {
      notes += "; " + path + ": not an 8x8 font";
      continue;
    }
    return true;
  }
  return false;
}

std::string joined(const std::vector<std::string>& dirs) {
  std::string text;
  for (const std::string& dir : dirs) text += (text.empty() ? "" : ", ") + dir;
  return text;
}

} // namespace

bool readPsf(const std::string& path, PsfFont& font, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes, error)) return false;
  std::string why;
  if (parsePsf(bytes, font, why)) return true;
  error = path + ": " + why;
  return false;
}

int psfGlyphForUnicode(const PsfFont& font, uint32_t codePoint) {
  auto it = std::lower_bound(font.unicode.begin(), font.unicode.end(), codePoint,
                             [](const auto& entry, uint32_t cp) { return entry.first < cp; });
  return it != font.unicode.end() && it->first == codePoint ? it->second : -1;
}

bool assembleConsoleFont(const std::vector<std::string>& dirs, uint8_t (&glyphs)[256][8],
                         std::string& error) {
  std::string notes;
  PsfFont layout;
  bool haveLayout = findFont(dirs, layoutFontFile, layout, notes) && layout.glyphCount >= 256;
  uint8_t result[256][8];
  int found = 0;
  PsfFont font;
  if (haveLayout && findFont(dirs, unicodeFontFile, font, notes)) {
    std::memcpy(result, layout.glyphs.data(), sizeof result);
    for (const Exception& exception : layoutExceptions) {
      int g = psfGlyphForUnicode(font, exception.unicode);
      if (g < 0) continue;
      std::memcpy(result[exception.code], &font.glyphs[static_cast<size_t>(g) * 8], 8);
      ++found;
    }
  }
  if (found != static_cast<int>(std::size(layoutExceptions))) {
    error = std::string("no usable console font: looked for ") + layoutFontFile + " with " +
            unicodeFontFile + " in " + joined(dirs) + " (package console-data)" + notes;
    return false;
  }
  std::memcpy(glyphs, result, sizeof result);
  return true;
}
