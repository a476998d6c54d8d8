// The bookmark files and the store thread. One thread takes the stores in
// the order they were made, so two stores of one slot land as made; it starts
// with the first store and ends when none is left.
//
// Threads: the queue record belongs to no thread; every field is read and
// written under `lock`. The frame thread queues and collects; a store's
// record is the store thread's alone once taken. The record is never
// destroyed: an exit past the bound may leave the thread in a write, whose
// temporary file the next start-up removes.
#include "nav/bookmark_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "base/threads.h"
#include "platform/files.h"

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

// The browser's file calls all run on the page's thread whichever thread
// makes them, and its stores have a lock of their own: they stay in line.
#if defined(__EMSCRIPTEN__)
constexpr bool storesOnAThread = false;
#else
constexpr bool storesOnAThread = threadsAvailable;
#endif

struct StoreQueue {
  std::mutex lock;
  std::condition_variable changed; // a store queued or finished
  std::deque<BookmarkStore> stores; // made, not yet taken
  int pending = 0;                  // made, not yet finished
  bool running = false;             // the thread is in its loop
  std::vector<std::string> failures;
};

StoreQueue& queue() {
  static StoreQueue* const record = new StoreQueue; // never destroyed: see the top
  return *record;
}

void writeQueuedStores() {
  StoreQueue& q = queue();
  std::unique_lock<std::mutex> hold(q.lock);
  while (!q.stores.empty()) {
    BookmarkStore store = std::move(q.stores.front());
    q.stores.pop_front();
    hold.unlock();
    std::string why = storeInFile(store);
    hold.lock();
    if (!why.empty()) q.failures.push_back(std::move(why));
    --q.pending;
    q.changed.notify_all();
  }
  q.running = false;
  q.changed.notify_all();
}

} // namespace

int readBookmarkTable(const std::string& fileName, BookmarkTable& table) {
  for (std::string& entry : table.entries) entry.clear();
  std::string text;
  int error = readSmallFile(fileName, settingsFileLimit, text);
  size_t at = 0;
  std::string line;
  for (int n = 1; n <= 9 && takeLine(text, at, line); ++n) table.entries[size_t(n)] = line;
  return error;
}

int writeBookmarkTable(const std::string& fileName, const BookmarkTable& table) {
  std::string text;
  for (int n = 1; n <= 9; ++n) text += table.entries[size_t(n)] + "\n";
  return replaceFile(fileName, text.data(), text.size());
}

// Another game on the same data folder keeps its own slots in the same
// file, so a store changes only its slot of the file as it is now, under a
// lock both hold while they read, write and log. A missing file gets this
// game's table; a file read only in part is never rewritten, since the
// rewrite would drop what was not read. A lock that cannot be taken refuses
// the store.
std::string storeInFile(const BookmarkStore& store) {
  int lock = -1;
  if (int error = lockFile(bookmarkLockFile, lock))
    return std::string(bookmarkLockFile) + ": " + fileErrorText(error);
  BookmarkTable table;
  int error = readBookmarkTable(bookmarkFile, table);
  if (error == ENOENT) {
    table = store.table;
    error = 0;
  }
  if (!error) {
    // The log is a record for the player, the ini file is the bookmark: only
    // a failed ini rewrite means the store was lost.
    if (appendToFile(bookmarkLogFile, store.logLine + "\n") == notRegularFile)
      std::fprintf(stderr, "quorvane: %s: %s; not written\n", bookmarkLogFile,
                   fileErrorText(notRegularFile).c_str());
    table.entries[size_t(store.slot)] = store.entry;
    error = writeBookmarkTable(bookmarkFile, table);
  }
  unlockFile(lock);
  return error ? fileErrorText(error) : std::string();
}

bool queueBookmarkStore(BookmarkStore&& store) {
  StoreQueue& q = queue();
  std::unique_lock<std::mutex> hold(q.lock);
  if (q.pending >= pendingStoreLimit) return false;
  q.stores.push_back(std::move(store));
  ++q.pending;
  if (q.running) return true;
  q.running = true;
  if (!storesOnAThread) {
    hold.unlock();
    writeQueuedStores();
    return true;
  }
  // Detached: the thread ends when the queue is empty, and waiting on
  // `changed` is how anyone waits for it.
  std::thread(writeQueuedStores).detach();
  return true;
}

std::vector<std::string> finishedBookmarkStores() {
  StoreQueue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return std::exchange(q.failures, {});
}

bool waitForBookmarkStoresWithin(double seconds) {
  StoreQueue& q = queue();
  std::unique_lock<std::mutex> hold(q.lock);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  return q.changed.wait_until(hold, until, [&q] { return q.pending == 0 && !q.running; });
}
