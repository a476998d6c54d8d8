// Reading PC screen fonts (PSF1 and PSF2, gzip-compressed or not) and putting
// the code page 437 font together from console fonts. The build runs it to
// compile the font in; the program itself reads no font.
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

// Fills glyphs from console-data's cp865-8x8 (the layout) and iso01.f08 (the
// three codes where the layout departs from code page 437), each the first
// usable copy in dirs, searched in order; leaves glyphs untouched on failure.
bool assembleConsoleFont(const std::vector<std::string>& dirs, uint8_t (&glyphs)[256][8],
                         std::string& error);
