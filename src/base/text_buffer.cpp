// Appending to a TextBuffer.
#include "base/text_buffer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

// Text is copied behind what the buffer holds and cut at the capacity, so size never passes 120;
// numbers become digits first and are cut likewise.
void appendText(TextBuffer& buffer, std::string_view text) {
  size_t n = std::min(text.size(), TextBuffer::capacity - buffer.size);
  std::memcpy(buffer.data + buffer.size, text.data(), n);
  buffer.size += n;
}

void appendNumber(TextBuffer& buffer, long long value) {
  // Enough for a sign and 19 digits.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  appendText(buffer, std::string_view(digits, size_t(end - digits)));
}
