// Code page 437, the font's character set, to and from Unicode and Latin-1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Codes 1..31 and 127 are the usual graphic characters (1 is U+263A, 127 is
// U+2302); code 0 is U+0000.
uint32_t unicodeFromCp437(uint8_t code);
int cp437FromUnicode(uint32_t codePoint); // -1 when the code page lacks it

// Latin-1 text (keyboard, X selections). The C0 controls 0..31 pass through
// unchanged, since keys and clipboard text carry them (Enter, Tab, Ctrl+C);
// DEL and the C1 controls have no code. Codes 20 and 21 come back as
// controls, though the pilcrow and section sign map onto them.
int cp437FromLatin1(uint8_t latin1); // -1 when none
int latin1FromCp437(uint8_t code);   // -1 when none

// A paste in code page 437: UTF-8 when it is valid UTF-8, else Latin-1;
// characters that code page 437 lacks are dropped.
std::string cp437FromPaste(std::string_view bytes);
// Code page 437 text as Latin-1; a code without a Latin-1 form becomes "?".
std::string latin1FromCp437Text(std::string_view text);
