// The nine bookmarks: their keys, the ini file they live in and the log of
// every store.
#include <ctime>

#include "nav/bookmark_store.h"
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

// The local date and time of the wall clock, as MM-DD-YYYY HH:MM:SS.
std::string logStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "00-00-0000 00:00:00";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &local);
  return text;
}

// Entry d in memory at once; the files as the store thread gets to them.
BookmarkStore madeStore(int d, int32_t cx, int32_t cy) {
  std::string& entry = bookmarks.entries[size_t(d)];
  entry = craftPath(worldState, cx, cy);
  return {d, entry, logStamp() + " : " + entry, bookmarks};
}

} // namespace

int loadBookmarks(const std::string& fileName) { return readBookmarkTable(fileName, bookmarks); }

int saveBookmarks(const std::string& fileName) { return writeBookmarkTable(fileName, bookmarks); }

int appendLine(const std::string& line, const std::string& fileName) {
  return appendToFile(fileName, line + "\n");
}

std::string storeBookmark(int d, int32_t cx, int32_t cy) {
  if (d < 1 || d > 9) return std::string();
  return storeInFile(madeStore(d, cx, cy));
}

void bookmarkKeys(int32_t cx, int32_t cy, const FrameInput& input, NavEvents& events) {
  const bool ctrl = input.held(KeyCtrl);
  for (int d = 1; d <= 9; ++d) {
    if (!input.held(Key1 + d - 1)) continue;
    if (ctrl) {
      if (!queueBookmarkStore(madeStore(d, cx, cy)))
        events.bookmarkFailures.push_back("too many stores are waiting for the disk");
    } else if (!bookmarks.entries[size_t(d)].empty()) {
      events.bookmarkRequest = d; // the last digit held wins
    } else {
      continue;
    }
    restartTimer(navigation.actionTimer);
  }
}
