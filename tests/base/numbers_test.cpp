/*
 * Checks the two integer readers and the fixed-size text buffer. leadingInteger takes what number
 * it can from the front of a text and clamps it to 32 bits, while readExactInteger accepts the
 * whole text or refuses it. The buffer keeps what fits and drops the rest.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/numbers.h"
#include "base/text_buffer.h"

TEST(LeadingInteger, ReadsSignDigitsAndSaturates) {
  struct Row {
    const char* text;
    int32_t value;
  };
  // Spaces and tabs before the number are skipped but a newline is not, and only one sign is
  // taken.
  const Row rows[] = {
      {"4194312", 4194312},  {"-12,5", -12},          {"+7x", 7},
      {" \t 42", 42},        {"", 0},                  {"abc", 0},
      {"-", 0},              {"+-3", 0},               {"\n5", 0},
      {"2147483647", 2147483647}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"-99999999999999999999999", INT32_MIN}, {"000000000000000000000000012", 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(leadingInteger(row.text), row.value);
  }
}

TEST(ExactInteger, ReadsTheWholeTextOrNothing) {
  struct Row {
    const char* text;
    int32_t value;
  };
  for (const Row& row : {Row{"0", 0}, Row{"-17", -17}, Row{"0000000042", 42},
                         Row{"2147483647", INT32_MAX}, Row{"-2147483648", INT32_MIN}}) {
    SCOPED_TRACE(row.text);
    int32_t value = 99;
    EXPECT_TRUE(readExactInteger(row.text, value));
    EXPECT_EQ(value, row.value);
  }
  // Leading zeros count towards a limit of ten digits: "0000000042" is read above, but these
  // eleven digits are refused although their value is 1.
  for (const char* text : {"", "-", "+5", " 5", "5 ", "5x", "1e3", "--5", "2147483648", "-2147483649",
                           "00000000001"}) {
    SCOPED_TRACE(text);
    int32_t value = 99;
    EXPECT_FALSE(readExactInteger(text, value));
    EXPECT_EQ(value, 99); // a refused text leaves the value alone
  }
}

TEST(TextBuffer, AppendsTextAndNumbersAndKeepsWhatFits) {
  TextBuffer buffer;
  appendText(buffer, "Coords: ");
  appendNumber(buffer, 4194312);
  appendText(buffer, " - ");
  // The lowest 64-bit value is built by subtraction because 9223372036854775808 does not fit a
  // long long before the minus applies.
  appendNumber(buffer, -9223372036854775807LL - 1);
  EXPECT_EQ(buffer.view(), "Coords: 4194312 - -9223372036854775808");
  std::string longText(200, 'x');
  appendText(buffer, longText);
  EXPECT_EQ(buffer.size, TextBuffer::capacity);
  EXPECT_EQ(buffer.view().substr(0, 38), "Coords: 4194312 - -9223372036854775808");
  appendNumber(buffer, 5);
  EXPECT_EQ(buffer.size, TextBuffer::capacity);
}
