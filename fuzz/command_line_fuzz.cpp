// The command-line walk on any arguments: NUL bytes split the input into
// arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/near.h"
#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"quorvane"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  // A --near line lists up to a thousand systems, seconds a run: fuzz its
  // operand readers instead of the listing.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--near") continue;
    NearCell cell;
    int32_t radius = 0;
    for (size_t j = i + 1; j < args.size(); ++j) {
      if (readNearRadius(args[j], radius) && (radius < 0 || radius > nearMaxRadius)) __builtin_trap();
      readNearPath(args[j], cell);
    }
    return 0;
  }
  StartupSettings settings;
  std::string out;
  int status = parseCommandLine(settings, args, out);
  // -1 goes on to play, 0 ends after printing, 2 is a refused option value.
  if (status != -1 && status != 0 && status != 2) __builtin_trap();
  // An unknown argument is echoed on two lines with no control character
  // and cut short: 200 characters, each at most four bytes once escaped.
  if (out.rfind("Unknown command line argument: ", 0) == 0) {
    size_t lineEnds = 0;
    for (char c : out) {
      if (c == '\n') ++lineEnds;
      else if ((static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) __builtin_trap();
    }
    if (lineEnds != 2 || out.size() > 31 + 200 * 16 + 3 + 12) __builtin_trap();
  }
  return 0;
}
