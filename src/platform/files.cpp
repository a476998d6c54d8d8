// Safe reads and writes of the game's files. Reads look at what a name is
// before opening it, and open without blocking, since a FIFO or a device put
// in place of a data file would hang or flood the game. Writes go to a fresh
// file created exclusively beside the target and reach the target's name
// only once every byte is on disk.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The GNU and the XSI strerror_r differ in what they return.
[[maybe_unused]] const char* errorText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* errorText(int, const char* buffer) { return buffer; }

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a chain of symlinks ends at, followed by hand so that the last
// link's target may be missing (it is then created).
int resolveLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (lstat(resolved.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    char target[4096];
    ssize_t n = readlink(resolved.c_str(), target, sizeof target);
    if (n < 0) return errno;
    if (size_t(n) == sizeof target) return ENAMETOOLONG;
    std::string next(target, size_t(n));
    resolved = next[0] == '/' ? next : directoryOf(resolved) + "/" + next;
  }
  return ELOOP;
}

int writeAll(int fd, const void* data, size_t size, size_t& done) {
  const char* bytes = static_cast<const char*>(data);
  done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += size_t(n);
  }
  return 0;
}

// Makes the rename durable; a directory that cannot be synced still holds
// the new file, so this reports nothing.
void syncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::atomic<unsigned> temporaryCount{0};

// A complete copy of the data in a new file beside `target`. O_EXCL with
// O_NOFOLLOW never opens a planted file or link; the name is unique per
// process and call, so a taken name only means another try. The name is
// short and of one form whatever the target's, so that any name the file
// system takes can be written, and a crash's leftovers can be told apart.
int writeTemporary(const std::string& target, const void* data, size_t size, const mode_t* keepMode,
                   std::string& temporary) {
  int fd = -1;
  const std::string stem = directoryOf(target) + "/.quorvane-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = stem + std::to_string(temporaryCount++) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
              keepMode ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  size_t done = 0;
  int error = keepMode && fchmod(fd, *keepMode) != 0 ? errno : 0;
  if (!error) error = writeAll(fd, data, size, done);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (error) unlink(temporary.c_str());
  return error;
}

// Moves the temporary file to `name` unless the name is taken: a hard link
// where the file system has them, else a rename that refuses to replace.
int claimName(const std::string& temporary, const std::string& name, bool& moved) {
  moved = false;
  if (link(temporary.c_str(), name.c_str()) == 0) return 0;
  // The browser's in-memory file system answers EMLINK for every link.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return errno;
#if defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0)
    return errno;
#else
  // No renameat2 there either; the game is that file system's only writer,
  // so looking first is as safe.
  if (access(name.c_str(), F_OK) == 0) return EEXIST;
  if (rename(temporary.c_str(), name.c_str()) != 0) return errno;
#endif
  moved = true;
  return 0;
}

// What `path` names before it is opened: opening a FIFO or a device may
// block or act on the device.
int regularOrMissing(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return errno;
  return S_ISREG(st.st_mode) ? 0 : notRegularFile;
}

// The open file itself, in case the name changed since it was looked at.
int openedRegular(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return errno;
  return S_ISREG(st.st_mode) ? 0 : notRegularFile;
}

// A rename replaces a file whatever its permission bits say, so they are
// asked first. The owner's write bit counts for root too: a file its owner
// made read-only is meant to stay as it is.
int mayWrite(const std::string& path, const struct stat& st) {
  const uid_t user = geteuid();
  if (user == st.st_uid || user == 0) return st.st_mode & S_IWUSR ? 0 : EACCES;
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

// The writing process of a temporary file by its name: ".quorvane-PID-N.tmp",
// or "NAME.PID.N.tmp" as earlier versions named them beside .ini and .png
// files. 0 for any other name.
long temporaryOwner(const std::string& name) {
  auto digitsAt = [&name](size_t at, size_t& end) {
    end = at;
    while (end < name.size() && end - at < 9 && name[end] >= '0' && name[end] <= '9') ++end;
    return end > at;
  };
  const std::string suffix = ".tmp";
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  size_t pidAt = 0, end = 0, countEnd = 0;
  char separator = '-';
  if (name.rfind(".quorvane-", 0) == 0) {
    pidAt = 10;
  } else {
    // NAME.PID.N.tmp: the PID follows the third dot from the end.
    size_t dot = name.size() - suffix.size();
    for (int dots = 0; dots < 2 && dot != std::string::npos && dot > 0; ++dots) dot = name.rfind('.', dot - 1);
    if (dot == std::string::npos || dot < 4) return 0;
    const std::string stem = name.substr(0, dot);
    if (stem.compare(stem.size() - 4, 4, ".ini") != 0 && stem.compare(stem.size() - 4, 4, ".png") != 0)
      return 0;
    pidAt = dot + 1;
    separator = '.';
  }
  if (!digitsAt(pidAt, end) || end >= name.size() || name[end] != separator) return 0;
  if (!digitsAt(end + 1, countEnd) || countEnd != name.size() - suffix.size()) return 0;
  return std::stol(name.substr(pidAt, end - pidAt));
}

} // namespace

std::string fileErrorText(int error) {
  if (error == notRegularFile) return "Not a regular file";
  if (error == fileCut) return "the file is larger than " + std::to_string(settingsFileLimit >> 20) + " MiB";
  char buffer[128] = "Unknown error";
  return errorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

std::string skippedFileNote(const std::string& path, int error) {
  if (error == 0 || error == ENOENT || error == EACCES) return std::string();
  if (error == fileCut) return "quorvane: " + path + ": " + fileErrorText(error) + "; only its start is read\n";
  return "quorvane: " + path + ": " + fileErrorText(error) + "; treated as missing\n";
}

int readSmallFile(const std::string& path, size_t limit, std::string& text) {
  text.clear();
  if (int error = regularOrMissing(path)) return error;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = openedRegular(fd);
  char buffer[65536];
  while (!error && text.size() < limit) {
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  // One byte more tells a file of exactly `limit` bytes from a longer one.
  for (char more = 0; !error && text.size() == limit;) {
    ssize_t n = read(fd, &more, 1);
    if (n < 0 && errno == EINTR) continue;
    error = n < 0 ? errno : n > 0 ? fileCut : 0;
    break;
  }
  close(fd);
  if (error && error != fileCut) text.clear();
  return error;
}

int appendToFile(const std::string& path, const std::string& text) {
  int error = regularOrMissing(path);
  if (error && error != ENOENT) return error;
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  error = openedRegular(fd);
  const off_t before = error ? -1 : lseek(fd, 0, SEEK_END);
  size_t done = 0;
  if (!error) error = writeAll(fd, text.data(), text.size(), done);
  if (error && done > 0 && before >= 0 && ftruncate(fd, before) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  return error;
}

int replaceFile(const std::string& path, const void* data, size_t size) {
  std::string target;
  if (int error = resolveLinks(path, target)) return error;
  struct stat st{};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return notRegularFile;
  if (exists)
    if (int error = mayWrite(target, st)) return error;
  const mode_t mode = st.st_mode & 07777;
  std::string temporary;
  if (int error = writeTemporary(target, data, size, exists ? &mode : nullptr, temporary)) return error;
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    unlink(temporary.c_str());
    return error;
  }
  syncDirectory(directoryOf(target));
  return 0;
}

std::string numberedName(const std::string& path, int n) {
  if (n <= 1) return path;
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

int createNewFile(const std::string& path, const void* data, size_t size, std::string& written) {
  written.clear();
  std::string temporary;
  if (int error = writeTemporary(path, data, size, nullptr, temporary)) return error;
  int error = EEXIST;
  bool moved = false;
  for (int n = 1; n <= 100000 && error == EEXIST; ++n) {
    error = claimName(temporary, numberedName(path, n), moved);
    if (!error) written = numberedName(path, n);
  }
  if (!moved) unlink(temporary.c_str());
  if (!error) syncDirectory(directoryOf(path));
  return error;
}

int removeStaleTemporaries(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return 0;
  const int fd = dirfd(dir);
  const time_t now = std::time(nullptr);
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const long owner = temporaryOwner(name);
    if (owner <= 0 || owner == getpid()) continue;
    struct stat st{};
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < staleTemporarySeconds) continue; // still being written, perhaps
    if (kill(pid_t(owner), 0) == 0 || errno != ESRCH) continue; // alive, or not ours to ask
    if (unlinkat(fd, name.c_str(), 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

int openLogFile(const std::string& path, int& fd) {
  fd = -1;
  int error = regularOrMissing(path);
  if (error && error != ENOENT) return error;
  // O_NONBLOCK: a FIFO put there since the look above fails to open
  // instead of waiting for a reader. Emptied only once known regular.
  int opened = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (opened < 0) return errno;
  error = openedRegular(opened);
  if (!error && ftruncate(opened, 0) != 0) error = errno;
  if (error) {
    close(opened);
    return error;
  }
  fd = opened;
  return 0;
}

int writeToFile(int fd, const void* data, size_t size) {
  size_t done = 0;
  return writeAll(fd, data, size, done);
}

int closeFile(int fd) { return close(fd) == 0 ? 0 : errno; }

static SharedLock sharedLock{nullptr, nullptr};

void setSharedLock(const SharedLock& lock) { sharedLock = lock; }

int lockFile(const std::string& path, int& fd) {
  fd = -1;
  // The tabs' lock comes first: taking it reads the folder again.
  if (sharedLock.take)
    if (int error = sharedLock.take(path)) return error;
  const auto refuse = [](int error) {
    if (sharedLock.release) sharedLock.release();
    return error;
  };
  struct stat st{};
  const bool exists = lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return refuse(errno);
  // A FIFO, a folder or a link in its place is no lock a writer shares.
  if (exists && !S_ISREG(st.st_mode)) return refuse(notRegularFile);
  fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = refuse(errno);
    // No file can be made there, so no writer replaces one there either.
    const bool folderTakesNone = error == ENOENT || error == EACCES || error == EROFS || error == EPERM;
    return !exists && folderTakesNone ? 0 : error == ELOOP ? notRegularFile : error;
  }
  int error = openedRegular(fd);
  // A store holds the lock for milliseconds; one held for a second is held
  // by something that is not a game.
  for (int tries = 0; !error && flock(fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || tries >= 1000) error = errno;
    else {
      timespec pause{0, 1000000L};
      nanosleep(&pause, nullptr);
    }
  }
  if (error) {
    close(fd);
    fd = -1;
    if (sharedLock.release) sharedLock.release();
  }
  return error;
}

void unlockFile(int fd) {
  if (fd < 0) return;
  close(fd); // closing the last descriptor releases the flock
  if (sharedLock.release) sharedLock.release();
}
