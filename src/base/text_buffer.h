// A short text built in place, for what a frame writes every time: no heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct TextBuffer {
  static constexpr size_t capacity = 120;
  char data[capacity];
  size_t size = 0;

  std::string_view view() const { return {data, size}; }
};

// Both keep what fits and drop the rest.
void appendText(TextBuffer& buffer, std::string_view text);
void appendNumber(TextBuffer& buffer, long long value);
