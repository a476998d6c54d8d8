/*
 * Pins down how separated text is split: countFields trims separators from both ends of the
 * caller's string and counts the fields left, while fieldAt picks one field by its number, counted
 * from 1.
 */
#include <gtest/gtest.h>

#include "base/fields.h"

TEST(CountFields, CountsAndTrimsTheCallersText) {
  struct Row {
    const char* text;
    const char* separator;
    int32_t count;
    const char* trimmed;
  };
  // Only outer separators vanish. The gap in "a,,b" counts as a field, giving 3, while ",,a,"
  // shrinks to "a" and gives 1.
  const Row rows[] = {
      {"4194312,4194292", ",", 2, "4194312,4194292"},
      {"#12,5#3,3#", "#", 2, "12,5#3,3"},
      {"", "#", 0, ""},
      {"###", "#", 0, ""},
      {"a,,b", ",", 3, "a,,b"},
      {"17", ",", 1, "17"},
      {",,a,", ",", 1, "a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string text = row.text;
    EXPECT_EQ(countFields(text, row.separator), row.count);
    EXPECT_EQ(text, row.trimmed);
  }
}

TEST(FieldAt, ReturnsTheNthFieldOrEmpty) {
  struct Row {
    const char* text;
    int32_t n;
    const char* field;
  };
  // Leading separators are skipped before counting, so field 1 of ",x," is "x". An empty result
  // may be an empty field or a number out of range.
  const Row rows[] = {
      {"4194312,4194292", 1, "4194312"}, {"4194312,4194292", 2, "4194292"},
      {"4194312,4194292", 3, ""},        {"a,,b", 2, ""},
      {"a,,b", 3, "b"},                  {",x,", 1, "x"},
      {"whole", 1, "whole"},             {"a,b", 0, ""},
      {"a,b", -5, ""},                   {"", 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " #" + std::to_string(row.n));
    EXPECT_EQ(fieldAt(row.text, row.n, ","), row.field);
  }
}

TEST(FieldAt, LeavesItsTextUnchanged) {
  const std::string text = "#1,2#";
  EXPECT_EQ(fieldAt(text, 1, "#"), "1,2");
  EXPECT_EQ(text, "#1,2#");
}
