// The code page 437 tables against the standard mapping and each other.
#include <gtest/gtest.h>

#include "base/cp437.h"

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(cp437FromUnicode(unicodeFromCp437(static_cast<uint8_t>(c))), c);
  }
}

TEST(Cp437, KnownCodesMapToTheirCharacters) {
  struct Row {
    int code;
    uint32_t unicode;
  } rows[] = {
      {0, 0x0000},   {1, 0x263A},   {15, 0x263C},  {16, 0x25BA},  {17, 0x25C4},
      {30, 0x25B2},  {31, 0x25BC},  {32, 0x0020},  {65, 0x0041},  {126, 0x007E},
      {127, 0x2302}, {130, 0x00E9}, {155, 0x00A2}, {158, 0x20A7}, {176, 0x2591},
      {205, 0x2550}, {219, 0x2588}, {224, 0x03B1}, {234, 0x03A9}, {249, 0x2219},
      {254, 0x25A0}, {255, 0x00A0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(unicodeFromCp437(static_cast<uint8_t>(row.code)), row.unicode);
  }
}

TEST(Cp437, UnicodeOutsideTheCodePageHasNoCode) {
  for (uint32_t cp : {0x0001u, 0x000Du, 0x007Fu, 0x0080u, 0x00A4u, 0x20ACu, 0x110000u,
                      0xFFFFFFFFu}) {
    SCOPED_TRACE(cp);
    EXPECT_EQ(cp437FromUnicode(cp), -1);
  }
}

TEST(Cp437, Latin1KeepsControlsAndDropsWhatIsMissing) {
  struct Row {
    int latin1, code;
  } rows[] = {
      {0x03, 3},     {0x0D, 13},   {0x1B, 27},   {'a', 'a'},   {0xE9, 130}, {0xFF, 152},
      {0xA0, 255},   {0xB0, 248},  {0xB6, 20},  {0x7F, -1},   {0x80, -1},   {0x9F, -1},  {0xA4, -1},
      {0xC0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.latin1);
    EXPECT_EQ(cp437FromLatin1(static_cast<uint8_t>(row.latin1)), row.code);
  }
}

TEST(Cp437, Latin1ConversionsAreInverse) {
  int mapped = 0;
  for (int b = 0; b < 256; ++b) {
    int code = cp437FromLatin1(static_cast<uint8_t>(b));
    if (code < 0) continue;
    ++mapped;
    // The pilcrow and section signs share codes 20 and 21 with two controls,
    // which keep their control meaning on the way back.
    if (b == 0xB6 || b == 0xA7) continue;
    SCOPED_TRACE(b);
    EXPECT_EQ(latin1FromCp437(static_cast<uint8_t>(code)), b);
  }
  // ASCII with its controls (128 less DEL) and the 55 Latin-1 signs and
  // letters the code page carries.
  EXPECT_EQ(mapped, 127 + 55);
  for (int code : {127, 158, 176, 219, 234}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(latin1FromCp437(static_cast<uint8_t>(code)), -1);
  }
}
