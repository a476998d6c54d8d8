// The configuration file reader on any file content.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/settings.h"

// Writes the input bytes to a temporary file named with the process id, so parallel runs do not
// share it, then parses it and traps if the server address outgrows the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quorvane-config-fuzz-" + std::to_string(getpid()) + ".ini";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  StartupSettings settings;
  settings.configPath = path;
  readConfiguration(settings);
  if (settings.serverAddress.size() > size) __builtin_trap();
  return 0;
}
