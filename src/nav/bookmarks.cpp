// The nine bookmarks: their keys, the ini file they live in and the log of
// every store.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/files.h"
#include "platform/platform.h"
#include "nav/events.h"
#include "nav/location.h"
#include "nav/craft.h"

BookmarkTable bookmarks;

void resetBookmarks() {
  bookmarks = BookmarkTable();
}

namespace {

constexpr size_t longestLine = 4096; // longer lines are cut; the rest is read away

// The line starting at `at` without its "\n", cut to longestLine; false
// once the text is used up. `at` moves past the line end.
bool takeLine(const std::string& text, size_t& at, std::string& line) {
  if (at >= text.size()) return false;
  size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  line.assign(text, at, std::min(end - at, longestLine));
  at = end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The local date and time of the wall clock, as MM-DD-YYYY HH:MM:SS.
std::string logStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "00-00-0000 00:00:00";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &local);
  return text;
}

// The table a file holds; a file that cannot be read holds none.
int readTable(const std::string& fileName, BookmarkTable& table) {
  for (std::string& entry : table.entries) entry.clear();
  std::string text;
  int error = readSmallFile(fileName, settingsFileLimit, text);
  size_t at = 0;
  std::string line;
  for (int n = 1; n <= 9 && takeLine(text, at, line); ++n) table.entries[size_t(n)] = line;
  return error;
}

int writeTable(const std::string& fileName, const BookmarkTable& table) {
  std::string text;
  for (int n = 1; n <= 9; ++n) text += table.entries[size_t(n)] + "\n";
  return replaceFile(fileName, text.data(), text.size());
}

// Another game on the same data folder keeps its own slots in the same
// file, so a store changes only its slot of the file as it is now, under a
// lock both hold while they read, write and log. A missing file gets this
// game's table. A lock file that cannot be made costs only the lock; one
// held by another for a second refuses the store.
int storeInFile(int d, const std::string& entry) {
  int lock = -1;
  const int lockError = lockFile(bookmarkLockFile, lock);
  if (lockError == EWOULDBLOCK) return lockError;
  // The log is a record for the player, the ini file is the bookmark: only
  // a failed ini rewrite means the store was lost.
  if (appendLine(logStamp() + " : " + entry, bookmarkLogFile) == notRegularFile)
    std::fprintf(stderr, "quorvane: %s: %s; not written\n", bookmarkLogFile,
                 fileErrorText(notRegularFile).c_str());
  BookmarkTable table;
  int error = readTable(bookmarkFile, table);
  if (error == ENOENT) {
    table = bookmarks;
    error = 0;
  }
  table.entries[size_t(d)] = entry;
  if (!error) error = writeTable(bookmarkFile, table);
  unlockFile(lock);
  return error;
}

} // namespace

int loadBookmarks(const std::string& fileName) { return readTable(fileName, bookmarks); }

int saveBookmarks(const std::string& fileName) { return writeTable(fileName, bookmarks); }

int appendLine(const std::string& line, const std::string& fileName) {
  return appendToFile(fileName, line + "\n");
}

int storeBookmark(int d, int32_t cx, int32_t cy) {
  if (d < 1 || d > 9) return 0;
  std::string& entry = bookmarks.entries[size_t(d)];
  entry = craftPath(worldState, cx, cy);
  return storeInFile(d, entry);
}

void bookmarkKeys(int32_t cx, int32_t cy, const FrameInput& input, NavEvents& events) {
  const bool ctrl = input.held(KeyCtrl);
  for (int d = 1; d <= 9; ++d) {
    if (!input.held(Key1 + d - 1)) continue;
    if (ctrl) {
      if (int error = storeBookmark(d, cx, cy)) events.bookmarkFailures.push_back(fileErrorText(error));
    } else if (!bookmarks.entries[size_t(d)].empty()) {
      events.bookmarkRequest = d; // the last digit held wins
    } else {
      continue;
    }
    restartTimer(navigation.actionTimer);
  }
}
