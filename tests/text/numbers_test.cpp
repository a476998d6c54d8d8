/*
 * Checks that leadingInteger skips spaces and tabs but not a newline, takes one sign, stops at the
 * first character that is no digit, gives 0 without digits and clamps what int32_t cannot hold.
 */
#include <gtest/gtest.h>

#include "text/numbers.h"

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
