// The bookmark file on any content: loading it, writing the nine entries
// back and loading them again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nav/location.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

const std::string& folder() {
  static const std::string made = [] {
    std::string name = "/tmp/quorvane-bookmarks-fuzz-" + std::to_string(getpid());
    if (mkdir(name.c_str(), 0700) != 0 && access(name.c_str(), W_OK) != 0) std::abort();
    return name;
  }();
  return made;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

std::string readFile(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string given = folder() + "/given.ini";
  const std::string saved = folder() + "/bookmarks.ini";
  if (!writeFile(given, data, size)) return 0;
  const std::string content(reinterpret_cast<const char*>(data), size);

  resetBookmarks();
  loadBookmarks(given);
  const BookmarkTable loaded = bookmarks;
  check(loaded.entries[0].empty());
  std::string expectedFile;
  for (size_t n = 1; n <= 9; ++n) {
    const std::string& entry = loaded.entries[n];
    // Every entry is a piece of one line of the file, cut to a bounded length.
    check(entry.find('\n') == std::string::npos);
    check(entry.size() <= 4096);
    check(content.find(entry) != std::string::npos);
    expectedFile += entry + "\n";
  }

  check(saveBookmarks(saved) == 0);
  check(readFile(saved) == expectedFile);
  resetBookmarks();
  loadBookmarks(saved);
  for (size_t n = 1; n <= 9; ++n) {
    const std::string& entry = loaded.entries[n];
    // A carriage return left at the end of an entry reads back as the CR of
    // a CR LF line end; every other entry comes back exactly.
    if (!entry.empty() && entry.back() == '\r') continue;
    check(bookmarks.entries[n] == entry);
  }
  return 0;
}
