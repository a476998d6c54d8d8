// Field splitting and the leading-integer reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fields.h"
#include "base/numbers.h"

// Splits the input at each of two separators and traps if a count is negative or a result outgrows
// the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* separator : {"#", ","}) {
    std::string trimmed = text;
    int32_t count = countFields(trimmed, separator);
    if (count < 0 || trimmed.size() > text.size()) __builtin_trap();
    // Indexes run to count + 1 to try the far end too, but stop before 64.
    for (int32_t n = 0; n <= count + 1 && n < 64; ++n) {
      std::string field = fieldAt(text, n, separator);
      if (field.size() > text.size()) __builtin_trap();
      leadingInteger(field);
    }
  }
  return 0;
}
