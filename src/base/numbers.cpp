// Saturating reading of leading integers, and the strict reading.
#include "base/numbers.h"

// Reads decimal integers in two ways: leadingInteger takes what it can from the front and pins
// large values, while readExactInteger accepts the whole text or nothing. " -12abc" gives -12 in
// the first and is refused by the second.
int32_t leadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // The negative limit is one larger, so INT32_MIN can be reached. Stopping there also keeps the
  // 64-bit value from overflowing on long digit runs.
  const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value >= limit) {
      value = limit; // keep reading nothing more: the result is pinned
      break;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool readExactInteger(std::string_view text, int32_t& value) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // Ten digits cannot overflow 64 bits, and the range check follows. Leading zeros count towards
  // the ten, and a refusal leaves value untouched.
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}
