// The file unit against a hostile directory: planted links, FIFOs, devices,
// private modes, taken names and writers racing for one name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

mode_t modeOf(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvane-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  int replace(const fs::path& path, const std::string& text) {
    return replaceFile(path.string(), text.data(), text.size());
  }
  fs::path dir_;
};

TEST_F(Files, ReplaceNeverWritesThroughAPlantedTemporaryName) {
  const fs::path ini = dir_ / "bookmarks.ini", victim = dir_ / "victim.txt";
  writeAll(victim, "precious");
  writeAll(ini, "old\n");
  fs::create_symlink(victim, dir_ / "bookmarks.ini.tmp"); // the name a plain writer would use
  ASSERT_EQ(replace(ini, "new\n"), 0);
  EXPECT_EQ(readAll(victim), "precious");
  EXPECT_EQ(readAll(ini), "new\n");
  EXPECT_FALSE(fs::is_symlink(ini));
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"bookmarks.ini", "bookmarks.ini.tmp", "victim.txt"}));
}

// A linked file stays a link and its target gets the content, through
// relative, absolute and chained links, and a dangling link's target is made.
TEST_F(Files, ReplaceWritesTheFileALinkResolvesTo) {
  fs::create_directory(dir_ / "real");
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links; // name, target
    const char* target;
  } rows[] = {
      {"relative", {{"a.ini", "real/a.ini"}}, "real/a.ini"},
      {"absolute", {{"b.ini", (dir_ / "real/b.ini").string()}}, "real/b.ini"},
      {"chain", {{"c.ini", "c2.ini"}, {"c2.ini", "real/c.ini"}}, "real/c.ini"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& [name, target] : row.links) fs::create_symlink(target, dir_ / name);
    const fs::path name = dir_ / row.links[0].first;
    ASSERT_EQ(replace(name, "first"), 0); // the target does not exist yet
    ASSERT_EQ(replace(name, "second"), 0);
    for (const auto& link : row.links) EXPECT_TRUE(fs::is_symlink(dir_ / link.first));
    EXPECT_EQ(readAll(dir_ / row.target), "second");
  }
  EXPECT_EQ(namesIn(dir_ / "real"), (std::set<std::string>{"a.ini", "b.ini", "c.ini"}));
}

TEST_F(Files, ReplaceKeepsTheModeOfTheFileItReplaces) {
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
    SCOPED_TRACE(mode);
    const fs::path file = dir_ / "f";
    writeAll(file, "old");
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    ASSERT_EQ(replace(file, "new"), 0);
    EXPECT_EQ(modeOf(file), mode);
    EXPECT_EQ(readAll(file), "new");
  }
}

// What is not a regular file is never replaced, opened for reading or
// appended to, and nothing blocks: a FIFO has no other end here.
TEST_F(Files, NothingButRegularFilesIsReadWrittenOrReplaced) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero");
  fs::create_symlink("/dev/null", dir_ / "null");
  fs::create_directory(dir_ / "directory");
  for (const char* name : {"fifo", "zero", "null", "directory"}) {
    SCOPED_TRACE(name);
    const fs::path path = dir_ / name;
    std::string text = "left over";
    EXPECT_EQ(readSmallFile(path.string(), 1024, text), notRegularFile);
    EXPECT_EQ(text, "");
    EXPECT_EQ(appendToFile(path.string(), "line\n"), notRegularFile);
    EXPECT_EQ(replace(path, "content"), notRegularFile);
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "zero"));
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"directory", "fifo", "null", "zero"}));
  EXPECT_EQ(fileErrorText(notRegularFile), "Not a regular file");
}

// A read cut at its limit used to report success, and the next store
// rewrote the whole file from the cut copy. A file of exactly the limit is
// whole; one byte more, or a sparse gigabyte, is cut.
TEST_F(Files, ReadStopsAtTheLimitAndSaysItWasCut) {
  const size_t limit = 100001;
  const struct {
    const char* what;
    off_t size;
    int want;
  } rows[] = {
      {"below the limit", off_t(limit - 1), 0},
      {"at the limit", off_t(limit), 0},
      {"one byte over", off_t(limit + 1), fileCut},
      {"a sparse gigabyte", off_t(1) << 30, fileCut},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path file = dir_ / "big";
    writeAll(file, std::string(std::min<size_t>(size_t(row.size), 200000), 'x'));
    fs::resize_file(file, uintmax_t(row.size));
    std::string text;
    EXPECT_EQ(readSmallFile(file.string(), limit, text), row.want);
    EXPECT_EQ(text.size(), std::min(size_t(row.size), limit)); // the start is there to read
    EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
  }
  EXPECT_EQ(fileErrorText(fileCut), "the file is larger than 1 MiB");
}

TEST_F(Files, FailuresNameTheirCauseAndCreateNothing) {
  const fs::path missing = dir_ / "no" / "file";
  std::string text, written;
  EXPECT_EQ(readSmallFile(missing.string(), 10, text), ENOENT);
  EXPECT_EQ(appendToFile(missing.string(), "x"), ENOENT);
  EXPECT_EQ(replace(missing, "x"), ENOENT);
  EXPECT_EQ(createNewFile(missing.string(), "x", 1, written), ENOENT);
  EXPECT_EQ(written, "");
  EXPECT_EQ(fileErrorText(ENOENT), "No such file or directory");
  EXPECT_TRUE(namesIn(dir_).empty());
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
  const struct {
    const char* path;
    int n;
    const char* expected;
  } rows[] = {
      {"shots/shot12345.png", 1, "shots/shot12345.png"},
      {"shots/shot12345.png", 2, "shots/shot12345-2.png"},
      {"shots/shot12345.png", 13, "shots/shot12345-13.png"},
      {"a.b/plain", 3, "a.b/plain-3"},
      {"dir/.hidden", 2, "dir/.hidden-2"},
      {"x.tar.gz", 2, "x.tar-2.gz"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(numberedName(row.path, row.n), row.expected);
  }
}

// A taken name, even by a dangling link, is skipped; the earlier files keep
// every byte.
TEST_F(Files, CreateNeverReplacesAnExistingName) {
  const fs::path shot = dir_ / "shot10000.png";
  writeAll(shot, "first");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "shot10000-2.png");
  std::string written;
  ASSERT_EQ(createNewFile(shot.string(), "second", 6, written), 0);
  EXPECT_EQ(written, (dir_ / "shot10000-3.png").string());
  ASSERT_EQ(createNewFile(shot.string(), "third", 5, written), 0);
  EXPECT_EQ(written, (dir_ / "shot10000-4.png").string());
  EXPECT_EQ(readAll(shot), "first");
  EXPECT_EQ(readAll(dir_ / "shot10000-3.png"), "second");
  EXPECT_EQ(readAll(dir_ / "shot10000-4.png"), "third");
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
  EXPECT_EQ(namesIn(dir_).size(), 4u); // no temporary left
}

// Writers racing for one name each get a name of their own.
// Labels: threads
TEST_F(Files, RacingCreatorsNeverShareAName) {
  constexpr int writers = 8;
  std::vector<std::string> written(writers);
  std::vector<int> results(writers, -2);
  const std::string name = (dir_ / "shot.png").string();
  std::vector<std::thread> threads;
  for (int i = 0; i < writers; ++i)
    threads.emplace_back([&, i] {
      std::string content(100000, char('a' + i));
      results[size_t(i)] = createNewFile(name, content.data(), content.size(), written[size_t(i)]);
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> names;
  for (int i = 0; i < writers; ++i) {
    ASSERT_EQ(results[size_t(i)], 0);
    names.insert(written[size_t(i)]);
    EXPECT_EQ(readAll(written[size_t(i)]), std::string(100000, char('a' + i)));
  }
  EXPECT_EQ(names.size(), size_t(writers));
  EXPECT_EQ(namesIn(dir_).size(), size_t(writers));
}

// A PID that surely ran no process now: a child's, reaped.
pid_t deadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

void setAge(const fs::path& path, time_t seconds) {
  const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A store replaced a bookmarks.ini made read-only, keeping only its mode;
// the permission bits stop the rename, for root too.
TEST_F(Files, ReplaceRefusesAFileItsUserMayNotWrite) {
  for (mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0544), mode_t(0077)}) {
    SCOPED_TRACE(mode);
    const fs::path file = dir_ / "bookmarks.ini";
    writeAll(file, "keep");
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    EXPECT_EQ(replace(file, "new"), EACCES);
    fs::create_symlink(file, dir_ / "link.ini");
    EXPECT_EQ(replace(dir_ / "link.ini", "new"), EACCES);
    EXPECT_EQ(modeOf(file), mode);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(readAll(file), "keep");
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"bookmarks.ini", "link.ini"}));
    fs::remove(dir_ / "link.ini");
  }
  EXPECT_EQ(fileErrorText(EACCES), "Permission denied");
}

// The temporary name was the target's plus ".PID.N.tmp", too long for a
// target of 241 characters or more.
TEST_F(Files, AnyNameTheFileSystemTakesCanBeWritten) {
  const std::string longest(255, 'b');
  fs::create_directory(dir_ / "real");
  fs::create_symlink("real/" + longest, dir_ / "bookmarks.ini");
  ASSERT_EQ(replace(dir_ / "bookmarks.ini", "first"), 0);
  ASSERT_EQ(replace(dir_ / "bookmarks.ini", "second"), 0);
  EXPECT_EQ(readAll(dir_ / "real" / longest), "second");
  std::string written;
  ASSERT_EQ(createNewFile((dir_ / longest).string(), "shot", 4, written), 0);
  EXPECT_EQ(written, (dir_ / longest).string());
  EXPECT_EQ(namesIn(dir_ / "real"), std::set<std::string>{longest});
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{longest, "bookmarks.ini", "real"}));
}

// kill -9 mid-write left temporaries that nothing removed. Only those of a
// writer that is gone, and untouched for a minute, are taken away.
TEST_F(Files, StaleTemporariesOfDeadWritersAreRemoved) {
  const std::string dead = std::to_string(deadPid()), alive = std::to_string(getppid()),
                    self = std::to_string(getpid());
  const struct {
    std::string name;
    time_t age;
    bool removed;
  } rows[] = {
      {".quorvane-" + dead + "-0.tmp", 120, true},
      {".quorvane-" + dead + "-17.tmp", 61, true},
      {"bookmarks.ini." + dead + ".3.tmp", 120, true}, // as earlier versions named them
      {"shot12345.png." + dead + ".0.tmp", 120, true},
      {".quorvane-" + dead + "-1.tmp", 10, false}, // perhaps still being written
      {".quorvane-" + alive + "-0.tmp", 120, false},
      {".quorvane-" + self + "-0.tmp", 120, false},
      {"notes.txt." + dead + ".0.tmp", 120, false}, // not a name we write
      {".quorvane-" + dead + "-x.tmp", 120, false},
      {".quorvane-" + dead + "-1.tmp.keep", 120, false},
      {"bookmarks.ini", 120, false},
  };
  for (const auto& row : rows) {
    writeAll(dir_ / row.name, "partial");
    setAge(dir_ / row.name, row.age);
  }
  // Not regular files: left alone whatever their names.
  fs::create_directory(dir_ / (".quorvane-" + dead + "-5.tmp"));
  fs::create_symlink(dir_ / "bookmarks.ini", dir_ / (".quorvane-" + dead + "-6.tmp"));
  setAge(dir_ / (".quorvane-" + dead + "-6.tmp"), 120);

  EXPECT_EQ(removeStaleTemporaries(dir_.string()), 4);
  for (const auto& row : rows) EXPECT_EQ(fs::exists(dir_ / row.name), !row.removed) << row.name;
  EXPECT_TRUE(fs::is_directory(dir_ / (".quorvane-" + dead + "-5.tmp")));
  EXPECT_TRUE(fs::is_symlink(dir_ / (".quorvane-" + dead + "-6.tmp")));
  EXPECT_EQ(readAll(dir_ / "bookmarks.ini"), "partial");
  EXPECT_EQ(removeStaleTemporaries((dir_ / "missing").string()), 0);
}

} // namespace

namespace {

// A lock across the browser's tabs: held exactly while the file lock is,
// and a refusal of it refuses the lock before anything is touched.
struct SharedLockCalls {
  int answer = 0;  // what take gives
  std::vector<std::string> taken;
  int released = 0;
};
SharedLockCalls sharedCalls;

TEST_F(Files, TheSharedLockIsHeldExactlyWhileTheFileLockIs) {
  sharedCalls = SharedLockCalls();
  setSharedLock({[](const std::string& path) {
                   sharedCalls.taken.push_back(path);
                   return sharedCalls.answer;
                 },
                 [] { ++sharedCalls.released; }});
  const std::string lock = (dir_ / "bookmarks.lock").string();
  int fd = -1;
  ASSERT_EQ(lockFile(lock, fd), 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(sharedCalls.released, 0);
  unlockFile(fd);
  EXPECT_EQ(sharedCalls.released, 1);
  unlockFile(-1); // a lock never had lets nothing go
  EXPECT_EQ(sharedCalls.released, 1);

  // Not had within the second: refused, the lock file not even made.
  sharedCalls.answer = EWOULDBLOCK;
  const std::string other = (dir_ / "other.lock").string();
  EXPECT_EQ(lockFile(other, fd), EWOULDBLOCK);
  EXPECT_EQ(fd, -1);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(sharedCalls.released, 1);

  // Had, but the file lock fails: nothing is left held.
  sharedCalls.answer = 0;
  fs::create_directory(dir_ / "folder.lock");
  EXPECT_NE(lockFile((dir_ / "folder.lock").string(), fd), 0);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(sharedCalls.released, 2);
  EXPECT_EQ(sharedCalls.taken, (std::vector<std::string>{lock, other, (dir_ / "folder.lock").string()}));
  setSharedLock({nullptr, nullptr});
}

} // namespace
