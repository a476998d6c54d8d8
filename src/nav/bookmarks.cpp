// The nine bookmarks: their keys, the ini file they live in and the log of
// every store.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "nav/location.h"
#include "nav/ship.h"

BookmarkTable bookmarks;
int bookmarkRequest = 0;

void resetBookmarks() {
  bookmarks = BookmarkTable();
  bookmarkRequest = 0;
}

namespace {

constexpr size_t longestLine = 4096; // longer lines are cut; the rest is read away

struct File {
  FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Reads one line without its "\n"; false at the end of the file.
bool readLine(FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < longestLine) line.push_back(char(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool writeAll(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// The local date and time of the wall clock, as MM-DD-YYYY HH:MM:SS.
std::string logStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "00-00-0000 00:00:00";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &local);
  return text;
}

} // namespace

void loadBookmarks(const std::string& fileName) {
  for (std::string& entry : bookmarks.entries) entry.clear();
  File file{std::fopen(fileName.c_str(), "rb")};
  if (!file.f) return;
  std::string line;
  for (int n = 1; n <= 9 && readLine(file.f, line); ++n) bookmarks.entries[size_t(n)] = line;
}

// A complete new file beside the old one, renamed over it only once every
// byte is down: a failed write leaves the previous bookmarks intact.
bool saveBookmarks(const std::string& fileName) {
  const std::string temporary = fileName + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (int n = 1; n <= 9 && ok; ++n) ok = writeAll(f, bookmarks.entries[size_t(n)] + "\n");
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = (std::fclose(f) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), fileName.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

// A line that does not fit (a full disk) is cut back off: a torn line would
// run into the next line appended.
bool appendLine(const std::string& line, const std::string& fileName) {
  int fd = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const off_t before = lseek(fd, 0, SEEK_END);
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == text.size();
  if (!ok && done > 0 && before >= 0 && ftruncate(fd, before) != 0) ok = false;
  return (close(fd) == 0) && ok;
}

void storeBookmark(int d, int32_t cx, int32_t cy) {
  if (d < 1 || d > 9) return;
  const std::string prefix = locationPath(worldState);
  const std::string cell = std::to_string(cx) + "," + std::to_string(cy);
  std::string& entry = bookmarks.entries[size_t(d)];
  entry = prefix.empty() ? cell : prefix + "#" + cell;
  appendLine(logStamp() + " : " + entry, bookmarkLogFile);
  saveBookmarks(bookmarkFile);
}

void bookmarkKeys(int32_t cx, int32_t cy, const FrameInput& input) {
  const bool ctrl = input.held(KeyCtrl);
  for (int d = 1; d <= 9; ++d) {
    if (!input.held(Key1 + d - 1)) continue;
    if (ctrl) {
      storeBookmark(d, cx, cy);
    } else if (!bookmarks.entries[size_t(d)].empty()) {
      bookmarkRequest = d; // the last digit held wins
    } else {
      continue;
    }
    restartTimer(navigation.actionTimer);
  }
}
