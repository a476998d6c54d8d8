// Every file the game reads or writes: reads that never block or run away,
// and writes that never follow a planted link nor leave a torn file.
#pragma once

#include <cstddef>
#include <string>

// What a file call gives back: 0 done, an errno value, notRegularFile, or
// fileCut: a bounded read stopped at its limit with more left in the file.
constexpr int notRegularFile = -1;
constexpr int fileCut = -2;
std::string fileErrorText(int error); // strerror's text, "Not a regular file", or the cut's

// The stderr line for a data file that exists but is read as missing: one
// that is not a regular file or fails to read. Empty for a missing or
// unreadable file, which is not worth a word. A cut read is said as such.
std::string skippedFileNote(const std::string& path, int error);

constexpr size_t settingsFileLimit = size_t(1) << 20; // bytes read of a settings file

// Reads at most `limit` bytes of a regular file into `text`. A FIFO, a
// device or a directory is not opened for reading: notRegularFile. A file
// longer than `limit` gives fileCut with its first `limit` bytes in `text`:
// enough to read from, never enough to rewrite the file from.
int readSmallFile(const std::string& path, size_t limit, std::string& text);

// Appends `text` to a regular file, creating it if missing. A write that does
// not fit whole is cut back off, so no torn line is left for the next one.
int appendToFile(const std::string& path, const std::string& text);

// Replaces the file `path` resolves to (through any symlinks) by `size`
// bytes, keeping its mode: the old content stays until every new byte is
// down. Refuses to replace anything but a regular file, and a file whose
// permission bits deny this user writing (EACCES; the owner's bit for root).
int replaceFile(const std::string& path, const void* data, size_t size);

// Writes a new file that never replaces an existing one: `path` if free,
// else the first free of path-2, path-3, ... (before the extension).
// `written` receives the name taken.
int createNewFile(const std::string& path, const void* data, size_t size, std::string& written);

// The n-th candidate name of createNewFile: "a/b.png" for 1, "a/b-2.png" for 2.
std::string numberedName(const std::string& path, int n);

// Temporary files are ".quorvane-PID-N.tmp" beside their target. Start-up
// removes those in `directory` whose writer no longer runs: a regular file,
// unchanged for a minute, of a PID that is not alive. Gives the number removed.
constexpr long staleTemporarySeconds = 60;
int removeStaleTemporaries(const std::string& directory);

// A log written while the game runs: a regular file, or a new one, emptied.
// Opened without blocking and looked at once open, so that a FIFO or a
// device never is: notRegularFile.
int openLogFile(const std::string& path, int& fd);
int writeToFile(int fd, const void* data, size_t size); // all of it, or the error
int closeFile(int fd);

// An advisory lock (flock) on `path`, created if missing, for writers in
// other processes: waits at most about a second for another holder. Anything
// but a regular file there gives notRegularFile. A missing lock that cannot
// be made, since the folder takes no new file, gives 0 and fd -1: no writer
// can replace a file in that folder either.
int lockFile(const std::string& path, int& fd);
void unlockFile(int fd);
// Where the other writers share the files only through a store of their
// own (the browser's other tabs, each with its own copy of the kept
// folder), lockFile first takes a lock across them, waiting about a second
// at most (EWOULDBLOCK), and takes in what they wrote: `take` gives 0 or the
// error, with nothing held after an error. unlockFile lets it go. None is
// set natively.
struct SharedLock {
  int (*take)(const std::string& path);
  void (*release)();
};
void setSharedLock(const SharedLock& lock);
