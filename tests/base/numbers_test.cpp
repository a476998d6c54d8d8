#include <gtest/gtest.h>

#include <string>

#include "base/numbers.h"
#include "base/text_buffer.h"

TEST(LeadingInteger, ReadsSignDigitsAndSaturates) {
  struct Row {
    const char* text;
    int32_t value;
  };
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

TEST(TextBuffer, AppendsTextAndNumbersAndKeepsWhatFits) {
  TextBuffer buffer;
  appendText(buffer, "Coords: ");
  appendNumber(buffer, 4194312);
  appendText(buffer, " - ");
  appendNumber(buffer, -9223372036854775807LL - 1);
  EXPECT_EQ(buffer.view(), "Coords: 4194312 - -9223372036854775808");
  std::string longText(200, 'x');
  appendText(buffer, longText);
  EXPECT_EQ(buffer.size, TextBuffer::capacity);
  EXPECT_EQ(buffer.view().substr(0, 38), "Coords: 4194312 - -9223372036854775808");
  appendNumber(buffer, 5);
  EXPECT_EQ(buffer.size, TextBuffer::capacity);
}
