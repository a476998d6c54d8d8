// The bookmark files as the stores see them: the table read from and
// written to the ini file, and the stores themselves, done on a thread of
// their own in the order they were made, so that a slow disk or a lock held
// by another game never holds up a frame.
#pragma once

#include <string>
#include <vector>

#include "nav/location.h"

// Reads the table a file holds; a file that cannot be read holds none. Gives
// 0 or the error of the file unit: fileCut for a file past the size limit,
// whose first lines are in `table` all the same.
int readBookmarkTable(const std::string& fileName, BookmarkTable& table);
int writeBookmarkTable(const std::string& fileName, const BookmarkTable& table);

// One store: slot d of the ini file becomes `entry`, under the lock, and the
// log gets `logLine`. `table` is what a missing ini file is made from.
struct BookmarkStore {
  int slot = 0;
  std::string entry;
  std::string logLine;
  BookmarkTable table;
};

// Why a store was not written, as the player reads it; empty when it was.
std::string storeInFile(const BookmarkStore& store);

// Stores waiting at most: a disk that stalls must not pile them up.
constexpr int pendingStoreLimit = 32;
// Hands the store to the store thread; false, and nothing kept, when
// pendingStoreLimit stores wait already.
bool queueBookmarkStore(BookmarkStore&& store);
// Why each store finished since the last call failed, in the order made;
// stores that were written leave nothing.
std::vector<std::string> finishedBookmarkStores();
// Waits at most `seconds` for every queued store to be written; false when
// some are still waiting then.
bool waitForBookmarkStoresWithin(double seconds);
