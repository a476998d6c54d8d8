// The console font: the glyphs compiled in against the fonts they were read
// from, and the reader's handling of small made-up fonts, broken ones included.
// Labels: threads
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console_font.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/psf.h"
#include "base/cp437.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvane-font-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

void writeGz(const fs::path& file, const Bytes& bytes) {
  gzFile f = gzopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(f);
}

// A PSF1 layout font whose glyph c has every row c (c | 1 so none is blank).
Bytes layoutFont() {
  Bytes b = {0x36, 0x04, 0x00, 0x08};
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < 8; ++r) b.push_back(static_cast<uint8_t>(c | 1));
  return b;
}

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PSF2 font of four glyphs, glyph g every row 0xA0 + g, and this table:
// glyph 0 names the yen sign only inside a sequence, 1 the cent sign, 2 the
// yen sign, 3 the right guillemet and the yen sign once more.
Bytes unicodeFont() {
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  for (uint32_t v : {0u, 32u, 1u, 4u, 8u, 8u, 8u}) put32(b, v);
  for (int g = 0; g < 4; ++g)
    for (int r = 0; r < 8; ++r) b.push_back(static_cast<uint8_t>(0xA0 + g));
  Bytes table = {'a', 0xFE, 0xC2, 0xA5, 0xFF, 0xC2, 0xA2, 0xFF,
                 0xC2, 0xA5, 0xFF, 0xC2, 0xBB, 0xC2, 0xA5, 0xFF};
  b.insert(b.end(), table.begin(), table.end());
  return b;
}

PsfFont buildFont(const char* file) {
  PsfFont font;
  std::string error;
  EXPECT_TRUE(readPsf(std::string(QUORVANE_FONT_DIR) + "/" + file, font, error)) << error;
  return font;
}

bool glyphIs(const uint8_t (&glyphs)[256][8], int code, uint8_t row) {
  for (int r = 0; r < 8; ++r)
    if (glyphs[code][r] != row) return false;
  return true;
}

} // namespace

// The program's glyphs are the build machine's cp865-8x8, byte for byte, but
// at the three codes where that Nordic page departs from code page 437, which
// come from iso01.f08 by Unicode; the window's font is that table.
TEST(ConsoleFont, CompiledGlyphsAreTheFontFilesTheyCameFrom) {
  const PsfFont layout = buildFont("cp865-8x8.psf.gz"), latin1 = buildFont("iso01.f08.psf.gz");
  ASSERT_GE(layout.glyphCount, 256);
  ASSERT_EQ(layout.bytesPerGlyph, 8);
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const uint8_t* expected = &layout.glyphs[code * 8];
    if (code == 155 || code == 157 || code == 175) {
      const int g = psfGlyphForUnicode(latin1, unicodeFromCp437(static_cast<uint8_t>(code)));
      ASSERT_GE(g, 0);
      expected = &latin1.glyphs[g * 8];
      EXPECT_NE(std::memcmp(consoleFontGlyphs[code], &layout.glyphs[code * 8], 8), 0);
    }
    EXPECT_EQ(std::memcmp(consoleFontGlyphs[code], expected, 8), 0);
  }
  // The file's own bytes, gunzipped here rather than by the reader under
  // test: the PSF1 header, then 256 glyphs of 8 rows.
  gzFile raw = gzopen((std::string(QUORVANE_FONT_DIR) + "/cp865-8x8.psf.gz").c_str(), "rb");
  ASSERT_NE(raw, nullptr);
  Bytes file(4 + 256 * 8);
  const int got = gzread(raw, file.data(), static_cast<unsigned>(file.size()));
  gzclose(raw);
  ASSERT_EQ(got, static_cast<int>(file.size()));
  ASSERT_EQ(file[0], 0x36);
  ASSERT_EQ(file[1], 0x04);
  ASSERT_EQ(file[3], 8);
  for (int code = 0; code < 256; ++code) {
    if (code != 155 && code != 157 && code != 175) {
      EXPECT_EQ(std::memcmp(consoleFontGlyphs[code], &file[4 + code * 8], 8), 0) << code;
    }
  }
  uint8_t assembled[256][8];
  std::string error;
  ASSERT_TRUE(assembleConsoleFont({QUORVANE_FONT_DIR}, assembled, error)) << error;
  EXPECT_EQ(std::memcmp(assembled, consoleFontGlyphs, sizeof assembled), 0);
  usePlatform(headlessBackend());
  ASSERT_TRUE(openWindow("font", error)) << error;
  EXPECT_TRUE(platform.fontLoaded);
  EXPECT_EQ(std::memcmp(platform.font, consoleFontGlyphs, sizeof platform.font), 0);
  closeWindow();
}

// Each code's glyph is the one console-data's Latin-1 VGA font lists under the
// code's Unicode character (a second font of the same design with a table).
TEST(ConsoleFont, CodesMatchTheirUnicodeCharacters) {
  usePlatform(headlessBackend());
  loadConsoleFont();
  ASSERT_TRUE(platform.fontLoaded);
  const PsfFont reference = buildFont("iso01.f08.psf.gz");
  int checked = 0;
  for (int code = 0; code < 256; ++code) {
    int g = psfGlyphForUnicode(reference, unicodeFromCp437(static_cast<uint8_t>(code)));
    if (g < 0) continue;
    SCOPED_TRACE(code);
    ++checked;
    EXPECT_EQ(std::memcmp(platform.font[code], &reference.glyphs[g * 8], 8), 0);
  }
  // ASCII, Latin-1, the low graphics; the three codes the layout font lacks.
  EXPECT_GE(checked, 180);
  for (int code : {155, 157, 175})
    EXPECT_GE(psfGlyphForUnicode(reference, unicodeFromCp437(static_cast<uint8_t>(code))), 0);
}

// Where no second font has a table entry, the shapes of block and line
// characters still pin the layout; and every code but the blanks is drawn.
TEST(ConsoleFont, BlocksAndLinesHaveTheirShapes) {
  usePlatform(headlessBackend());
  loadConsoleFont();
  const auto& font = platform.font;
  struct Row {
    int code;
    uint8_t top, bottom; // rows 0..3 and 4..7
  } rows[] = {{219, 0xFF, 0xFF}, {220, 0x00, 0xFF}, {223, 0xFF, 0x00},
              {221, 0xF0, 0xF0}, {222, 0x0F, 0x0F}, {0, 0, 0}, {32, 0, 0}, {255, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(font[row.code][r], r < 4 ? row.top : row.bottom);
  }
  auto fullRows = [&](int code) {
    int n = 0;
    for (int r = 0; r < 8; ++r) n += font[code][r] == 0xFF;
    return n;
  };
  EXPECT_EQ(fullRows(196), 1); // single horizontal line
  EXPECT_EQ(fullRows(205), 2); // double horizontal line
  for (int code : {179, 186}) { // vertical lines: one column pattern, all rows
    SCOPED_TRACE(code);
    for (int r = 1; r < 8; ++r) EXPECT_EQ(font[code][r], font[code][0]);
    EXPECT_NE(font[code][0], 0);
  }
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    SCOPED_TRACE(code);
    bool any = false;
    for (int r = 0; r < 8; ++r) any = any || font[code][r] != 0;
    EXPECT_TRUE(any);
  }
}

TEST(ConsoleFont, TakesTheLayoutAndLooksUpItsExceptionsByUnicode) {
  TempDir dir;
  writeGz(dir.path / "cp865-8x8.psf.gz", layoutFont());
  writeGz(dir.path / "iso01.f08.psf.gz", unicodeFont());
  uint8_t glyphs[256][8] = {};
  std::string error;
  ASSERT_TRUE(assembleConsoleFont({"/nonexistent", dir.path.string()}, glyphs, error)) << error;
  EXPECT_TRUE(glyphIs(glyphs, 65, 65 | 1));
  EXPECT_TRUE(glyphIs(glyphs, 156, 156 | 1));
  EXPECT_TRUE(glyphIs(glyphs, 155, 0xA1)); // cent
  EXPECT_TRUE(glyphIs(glyphs, 157, 0xA2)); // yen: not the sequence, not the later entry
  EXPECT_TRUE(glyphIs(glyphs, 175, 0xA3)); // right guillemet
}

TEST(ConsoleFont, BrokenFontsAreSkippedForLaterDirectories) {
  Bytes wrongSize = layoutFont();
  wrongSize[3] = 16; // claims 8x16: the 8x8 glyph data then runs short
  Bytes truncated = layoutFont();
  truncated.resize(1000);
  Bytes hugeCount = unicodeFont();
  hugeCount[16] = hugeCount[17] = hugeCount[18] = hugeCount[19] = 0xFF;
  Bytes tall = unicodeFont();
  tall[24] = 16, tall[20] = 16; // a consistent 8x16 PSF2 font
  struct Row {
    const char* name;
    Bytes bytes;
  } rows[] = {{"empty", {}},
              {"not a font", Bytes(3000, 'x')},
              {"truncated", truncated},
              {"short for its height", wrongSize},
              {"huge glyph count", hugeCount},
              {"8x16 PSF2", tall}};
  TempDir good;
  writeGz(good.path / "cp865-8x8.psf.gz", layoutFont());
  writeGz(good.path / "iso01.f08.psf.gz", unicodeFont());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir bad;
    writeGz(bad.path / "cp865-8x8.psf.gz", row.bytes);
    writeGz(bad.path / "iso01.f08.psf.gz", row.bytes);
    uint8_t glyphs[256][8] = {};
    std::string error;
    EXPECT_TRUE(assembleConsoleFont({bad.path.string(), good.path.string()}, glyphs, error))
        << error;
    EXPECT_TRUE(glyphIs(glyphs, 65, 65 | 1));
    EXPECT_TRUE(glyphIs(glyphs, 155, 0xA1));

    std::memset(glyphs, 0x5A, sizeof glyphs);
    EXPECT_FALSE(assembleConsoleFont({bad.path.string()}, glyphs, error));
    EXPECT_NE(error.find(bad.path.string() + "/cp865-8x8.psf.gz: "), std::string::npos) << error;
    EXPECT_TRUE(glyphIs(glyphs, 65, 0x5A)); // untouched on failure
  }
}

TEST(ConsoleFont, MissingFontsNameTheFilesLookedFor) {
  TempDir layoutOnly;
  writeGz(layoutOnly.path / "cp865-8x8.psf.gz", layoutFont());
  for (const std::string& dir : {std::string("/nonexistent/fonts"), layoutOnly.path.string()}) {
    SCOPED_TRACE(dir);
    uint8_t glyphs[256][8] = {};
    std::string error;
    EXPECT_FALSE(assembleConsoleFont({dir}, glyphs, error));
    for (const char* part : {"cp865-8x8.psf.gz", "iso01.f08.psf.gz", "console-data"})
      EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_NE(error.find(dir), std::string::npos) << error;
    EXPECT_TRUE(glyphIs(glyphs, 65, 0));
  }
}
