// Field counting and extraction over separator-delimited text.
#include "base/fields.h"

// Splits text at a separator of any length, after stripping whole separators from both ends.
// Fields are numbered from 1, and separators side by side inside the text enclose an empty field:
// ",a,,b," with "," holds "a", "" and "b". An empty separator makes the whole text one field.
static std::string trimmed(std::string text, const std::string& separator) {
  if (separator.empty()) return text;
  size_t begin = 0;
  while (text.compare(begin, separator.size(), separator) == 0) begin += separator.size();
  size_t end = text.size();
  while (end >= begin + separator.size() &&
         text.compare(end - separator.size(), separator.size(), separator) == 0)
    end -= separator.size();
  return text.substr(begin, end - begin);
}

// The caller's string itself is trimmed, which is why fieldAt passes a copy.
int32_t countFields(std::string& text, const std::string& separator) {
  text = trimmed(text, separator);
  if (text.empty()) return 0;
  if (separator.empty()) return 1;
  int32_t count = 1;
  // Trimmed text cannot begin with the separator, so the search starts at 1.
  for (size_t p = text.find(separator, 1); p != std::string::npos;
       p = text.find(separator, p + separator.size()))
    if (count < INT32_MAX) ++count;
  return count;
}

std::string fieldAt(const std::string& text, int32_t n, const std::string& separator) {
  std::string t = trimmed(text, separator);
  if (t.empty() || n < 1) return {};
  std::string counted = t;
  if (countFields(counted, separator) < n) return {};
  if (separator.empty()) return t;
  // The added separator gives the last field an end to find, and the count check above ensures
  // that the n - 1 separators before the field exist.
  t += separator;
  // Every occurrence counts, a separator at position 0 included, so a
  // separator of several characters is found wherever it starts.
  size_t start = 0;
  for (int32_t i = 1; i < n; ++i) start = t.find(separator, start) + separator.size();
  size_t end = t.find(separator, start);
  return t.substr(start, end - start);
}
