// The command-line walk on any arguments: NUL bytes split the input into
// arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  StartupSettings settings;
  std::string out;
  int status = parseCommandLine(settings, args, out);
  if (status != -1 && status != 0) __builtin_trap();
  return 0;
}
