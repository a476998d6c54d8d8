// The leading decimal integer of a text, as location paths and options read it.
#pragma once

#include <cstdint>
#include <string_view>

// Skips leading spaces and tabs, takes one optional sign, then digits; no
// digits read 0, and a value beyond the 32-bit range saturates at its limit.
int32_t leadingInteger(std::string_view text);
