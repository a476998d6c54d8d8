// Reading PC screen fonts (PSF1 and PSF2, gzip-compressed or not) and putting
// the code page 437 font together from the system's console fonts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PsfFont {
  int glyphCount = 0;
  int width = 0, height = 0;
  int bytesPerGlyph = 0;          // height rows of (width + 7) / 8 bytes
  std::vector<uint8_t> glyphs;    // glyphCount * bytesPerGlyph
  std::vector<std::pair<uint32_t, int>> unicode; // (code point, glyph), sorted
};

// False with the reason in error for a missing, unreadable or malformed file.
bool readPsf(const std::string& path, PsfFont& font, std::string& error);
int psfGlyphForUnicode(const PsfFont& font, uint32_t codePoint); // -1 when none

// The directories searched, in order.
std::vector<std::string> consoleFontDirs();
// Fills glyphs from the fonts found in dirs; leaves it untouched on failure.
bool assembleConsoleFont(const std::vector<std::string>& dirs, uint8_t (&glyphs)[256][8],
                         std::string& error);
