// Small integer helpers: the leading decimal integer of a text, as location
// paths and options read it, the strict reading of a whole text, and the clamp of a colour channel.
#pragma once

#include <cstdint>
#include <string_view>

// Skips leading spaces and tabs, takes one optional sign, then digits; no
// digits read 0, and a value beyond the 32-bit range saturates at its limit.
int32_t leadingInteger(std::string_view text);
// The strict reading: the whole text is one optional '-' and 1 to 10 digits
// within the 32-bit range; no spaces, '+' or anything after.
bool readExactInteger(std::string_view text, int32_t& value);

constexpr uint8_t clampChannel(int32_t value) {
  return value <= 0 ? 0 : value >= 255 ? 255 : static_cast<uint8_t>(value);
}
