// Pasted bytes and what they become in code page 437: one table for the
// conversion on its own and for a paste through a real X selection.
#pragma once

#include <string>

struct PasteRow {
  std::string pasted, cp437;
};

inline const PasteRow pasteRows[] = {
    {"hello, world", "hello, world"},
    {"caf\xC3\xA9", "caf\x82"},      // UTF-8
    {"caf\xE9", "caf\x82"},          // not UTF-8: Latin-1
    {"\xE2\x96\x91x", "\xB0x"},      // U+2591, a shade
    {"\xE2\x82\xAC" "5", "5"},       // the euro sign has no code: dropped
    {"tab\tend\r\n", "tab\tend\r\n"}, // controls pass through
    {"\x7F\x85", ""},                // DEL and a C1 control have no code
};
