// The one UTF-8 coder: pasted text, the console font's Unicode table, and
// the text handed to the window's title and the clipboards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character at text[pos], strictly: no overlong forms, surrogates or
// values past U+10FFFF. Advances pos past it; a malformed one gives -1 and
// advances by one byte, so that decoding resumes at the next possible start.
int32_t decodeUtf8Char(std::string_view text, size_t& pos);
// Every code point of text; false, and `out` unspecified, unless all of it
// is valid UTF-8.
bool decodeUtf8(std::string_view text, std::u32string& out);
// Appends the UTF-8 form of a code point up to U+10FFFF.
void appendUtf8(std::string& out, uint32_t code);
