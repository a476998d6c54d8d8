// The one UTF-8 decoder: pasted text and the console font's Unicode table.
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
