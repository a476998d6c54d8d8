// The one UTF-8 decoder and the clipboard's text conversions, without an X
// server.
#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "base/utf8.h"
#include "support/paste_rows.h"

TEST(Utf8, DecodesAndEncodesEachCharacterAndItsLength) {
  struct Row {
    std::string bytes;
    int32_t code;
    size_t length;
  };
  const Row rows[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x96\x91", 0x2591, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    size_t pos = 0;
    EXPECT_EQ(decodeUtf8Char(row.bytes, pos), row.code);
    EXPECT_EQ(pos, row.length);
    std::string encoded;
    appendUtf8(encoded, static_cast<uint32_t>(row.code));
    EXPECT_EQ(encoded, row.bytes);
  }
}

// The font's table once took overlong forms and surrogates; a paste never did.
TEST(Utf8, RejectsMalformedFormsAndResumesAtTheNextByte) {
  const std::string rejects[] = {
      "\x80",             // a lone continuation
      "\xC0\x80",         // overlong NUL
      "\xE0\x80\x80",     // overlong
      "\xED\xA0\x80",     // a surrogate
      "\xF4\x90\x80\x80", // past U+10FFFF
      "\xE2\x96",         // cut short
      "\xE2" "A",         // a continuation missing
      "\xF8\x88\x80\x80\x80",
  };
  for (const std::string& bytes : rejects) {
    SCOPED_TRACE(bytes);
    size_t pos = 0;
    EXPECT_EQ(decodeUtf8Char(bytes, pos), -1);
    EXPECT_EQ(pos, 1u);
    std::u32string codes;
    EXPECT_FALSE(decodeUtf8(bytes, codes));
  }
}

// Labels: threads
TEST(ClipboardText, PasteIsUtf8WhenValidElseLatin1) {
  for (const PasteRow& row : pasteRows) {
    SCOPED_TRACE(row.pasted);
    EXPECT_EQ(cp437FromPaste(row.pasted), row.cp437);
  }
}

// Labels: threads
TEST(ClipboardText, OfferIsLatin1WithAQuestionMarkForWhatItLacks) {
  struct Row {
    std::string cp437, latin1;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"caf\x82 \x87", "caf\xE9 \xE7"},
      {"\xB0\xDB!", "?" "?!"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cp437);
    EXPECT_EQ(latin1FromCp437Text(row.cp437), row.latin1);
  }
}
