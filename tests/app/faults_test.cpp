// The game against a hostile disk: data/ and shots/ missing, read-only or
// full, and bookmark and server files holding bytes no editor would write.
// The game must go on, and a file that held good data keeps every byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/play_directory.h"
#include "app/settings.h"
#include "nav/bookmark_store.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "ui/messages.h"
#include "ui/screenshot.h"

namespace {

using playtest::fs::path;
using playtest::readFile;
using playtest::writeFile;

// Files larger than `bytes` cannot be written while it lives: a full disk
// as the writer sees it (EFBIG instead of a killing SIGXFSZ).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool active() const { return active_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool active_ = false;
};

// Whether a file can still be made in `dir`: root ignores permission bits.
bool canCreateIn(const path& dir) {
  const path probe = dir / ".probe";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

std::vector<std::string> namesIn(const path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : playtest::fs::directory_iterator(dir, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool messageShown(const std::string& text) {
  for (const std::string& line : messageLog.lines)
    if (line == text) return true;
  return false;
}

bool screenshotMessageShown() {
  for (const std::string& line : messageLog.lines)
    if (line.rfind("Screenshot saved to ", 0) == 0) return true;
  return false;
}

const std::string goodBookmarks =
    "4194312,4194292\n4194310,4194295#512,300\n\n\n\n\n\n\n100,200\n";
const std::string goodLog = "03-21-2009 14:05:09 : 100,200\n";

class Faults : public playtest::PlayDirectory {
 protected:
  bool runs(int frames) {
    for (int i = 0; i < frames; ++i)
      if (!frame()) return false;
    return true;
  }
  // Held for one frame once the action timer is surely ready.
  bool press(std::initializer_list<int> keys) {
    if (!runs(40)) return false;
    for (int k : keys) setKeyHeld(k, true);
    bool on = frame();
    releaseAllKeys();
    // A store's files are written on the store thread before the frames
    // that show its message.
    return on && waitForBookmarkStoresWithin(10.0) && runs(5);
  }
  // F10, and the picture written before the next frame.
  bool screenshot() {
    postKey(extendedKey(KeyF10));
    bool on = runs(1);
    finishScreenshots();
    return on && runs(1);
  }
  // start() with the game's standard error kept for reading.
  bool startKeepingErrors(std::string& errors) {
    FILE* err = std::tmpfile();
    if (!err) return false;
    postKey(" ");
    started_ = startGame({"quorvane"}, sink_, err) == -1;
    errors.assign(size_t(std::ftell(err)), '\0');
    std::rewind(err);
    errors.resize(std::fread(errors.data(), 1, errors.size(), err));
    std::fclose(err);
    return started_;
  }
  void restart() {
    endGame();
    started_ = false;
    ASSERT_TRUE(start());
  }
  void writeGoodBookmarkFiles() {
    writeFile(dir_ / "data" / "bookmarks.ini", goodBookmarks);
    writeFile(dir_ / "data" / "bookmarks.log", goodLog);
  }
  void expectGoodBookmarkFiles() {
    EXPECT_EQ(readFile(dir_ / "data" / "bookmarks.ini"), goodBookmarks);
    EXPECT_EQ(readFile(dir_ / "data" / "bookmarks.log"), goodLog);
    // No temporary is left; the lock file, empty, stays where it could be made.
    std::vector<std::string> names = namesIn(dir_ / "data");
    names.erase(std::remove(names.begin(), names.end(), "bookmarks.lock"), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bookmarks.ini", "bookmarks.log", "server.ini"}));
  }
};

TEST_F(Faults, MissingDataDirectory) {
  playtest::fs::remove_all(dir_ / "data");
  ASSERT_TRUE(start());
  ASSERT_TRUE(press({KeyCtrl, Key5}));
  // The store is kept in memory and can be recalled; nothing is created.
  EXPECT_EQ(bookmarks.entries[5], "4194312,4194292");
  EXPECT_TRUE(messageShown("Bookmark not saved: No such file or directory"));
  EXPECT_FALSE(playtest::fs::exists(dir_ / "data"));
  ASSERT_TRUE(press({Key5}));
  EXPECT_TRUE(runs(100));
  EXPECT_EQ(worldState.level, Interstellar);
}

TEST_F(Faults, ReadOnlyDataDirectoryKeepsItsFiles) {
  writeGoodBookmarkFiles();
  using playtest::fs::perms;
  for (const char* name : {"bookmarks.ini", "bookmarks.log", "server.ini"})
    playtest::fs::permissions(dir_ / "data" / name, perms::owner_read | perms::group_read);
  playtest::fs::permissions(dir_ / "data", perms::owner_read | perms::owner_exec);
  if (canCreateIn(dir_ / "data")) GTEST_SKIP() << "permission bits do not stop this user";
  ASSERT_TRUE(start());
  ASSERT_TRUE(press({KeyCtrl, Key3}));
  EXPECT_EQ(bookmarks.entries[3], "4194312,4194292");
  EXPECT_TRUE(messageShown("Bookmark not saved: Permission denied"));
  EXPECT_TRUE(runs(100));
  expectGoodBookmarkFiles();
}

// A full disk at two places: nothing fits, or the log has room for part of
// a line. The previous files stay whole, and a later store that fits adds
// only whole lines.
TEST_F(Faults, FullDiskKeepsBookmarkFiles) {
  const rlim_t limits[] = {1, goodLog.size() + 10};
  for (rlim_t limit : limits) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    writeGoodBookmarkFiles();
    ASSERT_TRUE(start());
    {
      FileSizeLimit full(limit);
      ASSERT_TRUE(full.active());
      ASSERT_TRUE(press({KeyCtrl, Key2}));
      EXPECT_TRUE(runs(50));
    }
    EXPECT_EQ(bookmarks.entries[2], "4194312,4194292");
    EXPECT_TRUE(messageShown("Bookmark not saved: File too large")); // EFBIG of the limit
    expectGoodBookmarkFiles();

    ASSERT_TRUE(press({KeyCtrl, Key4}));
    const std::string log = readFile(dir_ / "data" / "bookmarks.log");
    ASSERT_EQ(log.compare(0, goodLog.size(), goodLog), 0);
    const std::string added = log.substr(goodLog.size());
    EXPECT_EQ(added.size(), std::string("03-21-2009 14:05:09 : 4194312,4194292\n").size())
        << added;
    EXPECT_EQ(added.find(" : 4194312,4194292\n"), 19u) << added;
    endGame();
    started_ = false;
  }
}

struct OddFile {
  const char* what;
  std::string bytes;
  bool pastTheLimit = false; // read only in part
};

std::vector<OddFile> oddFiles() {
  std::string binary;
  for (int i = 0; i < 512; ++i) binary += char(i * 37 % 256);
  return {
      {"binary bytes", binary},
      {"a megabyte line", std::string(1 << 20, '7') + "\n100,200\n", true},
      {"no line ends", "100,200"},
      {"CR LF", "100,200\r\n4194312,4194292\r\n"},
  };
}

// Loading only reads; a store rewrites nine plain lines, unless the file
// was read only in part; every entry, odd or not, can be recalled while the
// game goes on.
TEST_F(Faults, OddBookmarkFiles) {
  const path ini = dir_ / "data" / "bookmarks.ini";
  for (const OddFile& row : oddFiles()) {
    SCOPED_TRACE(row.what);
    writeFile(ini, row.bytes);
    ASSERT_TRUE(start());
    EXPECT_TRUE(runs(30));
    EXPECT_EQ(readFile(ini), row.bytes);
    for (int key = Key1; key <= Key8; ++key) ASSERT_TRUE(press({key}));
    EXPECT_TRUE(runs(50));
    ASSERT_TRUE(press({KeyCtrl, Key9}));
    const std::string saved = readFile(ini);
    EXPECT_EQ(messageShown("Bookmark not saved: the file is larger than 1 MiB"), row.pastTheLimit);
    if (row.pastTheLimit) {
      EXPECT_EQ(saved, row.bytes);
      endGame();
      started_ = false;
      continue;
    }
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 9);
    if (row.bytes.find("\r\n") != std::string::npos) {
      EXPECT_EQ(saved.find('\r'), std::string::npos);
    }
    EXPECT_LE(saved.size(), 9u * 4097);
    EXPECT_EQ(saved.substr(saved.rfind('\n', saved.size() - 2) + 1), bookmarks.entries[9] + "\n");
    endGame();
    started_ = false;
  }
}

// A file past the read limit was read up to it and reported as read, and
// the next store rewrote all nine slots from the cut copy: slots past the
// cut emptied, the file shrank from a MiB to a few KiB. Now the store is
// refused and the file keeps its bytes, a sparse gigabyte too.
TEST_F(Faults, BookmarkFilePastTheLimitIsNeverRewritten) {
  const path ini = dir_ / "data" / "bookmarks.ini";
  const std::string slots = "1,1\n2,2\n3,3\n4,4\n5,5\n6,6\n7,7\n8,8\n9,9\n";
  const struct {
    const char* what;
    std::string start;  // the file's first bytes
    uintmax_t size;     // its size, the rest a hole of zeros
  } rows[] = {
      {"a first line of a MiB", std::string(1 << 20, '7') + "\n" + slots, (1u << 20) + 1 + slots.size()},
      {"nine slots, then a sparse GiB", slots, uintmax_t(1) << 30},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    writeFile(ini, row.start);
    playtest::fs::resize_file(ini, row.size);
    std::string errors;
    ASSERT_TRUE(startKeepingErrors(errors));
    EXPECT_EQ(errors, "quorvane: data/bookmarks.ini: the file is larger than 1 MiB; only its start is read\n");
    ASSERT_TRUE(press({KeyCtrl, Key2}));
    EXPECT_EQ(bookmarks.entries[2], "4194312,4194292"); // kept in memory all the same
    EXPECT_TRUE(messageShown("Bookmark not saved: the file is larger than 1 MiB"));
    EXPECT_EQ(playtest::fs::file_size(ini), row.size);
    std::ifstream in(ini, std::ios::binary);
    std::string start(row.start.size(), '\0');
    in.read(start.data(), std::streamsize(start.size()));
    EXPECT_EQ(start, row.start);
    EXPECT_FALSE(playtest::fs::exists(dir_ / "data" / "bookmarks.log")); // a refused store logs nothing
    endGame();
    started_ = false;
  }
}

// A lock file of the wrong kind was taken as no lock at all, and the store
// went ahead with no other game kept out. Now the store is refused with one
// message naming the lock, and the bookmark files keep their bytes.
TEST_F(Faults, BookmarkLockOfTheWrongKindRefusesTheStore) {
  const path lock = dir_ / "data" / "bookmarks.lock";
  const std::string notRegular = "Bookmark not saved: data/bookmarks.lock: Not a regular file";
  const struct {
    const char* what;
    void (*plant)(const path& lock);
    std::string message;
  } rows[] = {
      {"a FIFO", [](const path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, notRegular},
      {"a folder", [](const path& p) { playtest::fs::create_directory(p); }, notRegular},
      {"a link to a file", [](const path& p) {
         writeFile(p.parent_path() / "real.lock", "");
         playtest::fs::create_symlink("real.lock", p);
       }, notRegular},
      {"a dangling link", [](const path& p) { playtest::fs::create_symlink("nowhere.lock", p); }, notRegular},
      {"a file no one may open", [](const path& p) {
         writeFile(p, "");
         ASSERT_EQ(chmod(p.c_str(), 0), 0);
       }, "Bookmark not saved: data/bookmarks.lock: Permission denied"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    writeGoodBookmarkFiles();
    row.plant(lock);
    const int fd = open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    const bool opens = fd >= 0 && playtest::fs::is_regular_file(playtest::fs::symlink_status(lock));
    if (fd >= 0) close(fd);
    if (!opens) { // root opens a file of mode 0: that row does not apply
      ASSERT_TRUE(start());
      ASSERT_TRUE(press({KeyCtrl, Key2}));
      EXPECT_EQ(bookmarks.entries[2], "4194312,4194292");
      EXPECT_TRUE(messageShown(row.message));
      EXPECT_EQ(std::count_if(messageLog.lines.begin(), messageLog.lines.end(),
                              [](const std::string& l) { return l.rfind("Bookmark not saved", 0) == 0; }),
                1);
      EXPECT_EQ(readFile(dir_ / "data" / "bookmarks.ini"), goodBookmarks);
      EXPECT_EQ(readFile(dir_ / "data" / "bookmarks.log"), goodLog);
      endGame();
      started_ = false;
    }
    playtest::fs::remove(lock);
    playtest::fs::remove(dir_ / "data" / "real.lock");
  }
}

// The entry that a well-formed line of each odd file holds is recalled to
// its place, without the carriage return.
TEST_F(Faults, OddBookmarkLinesRecallTheirPlace) {
  const struct {
    const char* what;
    std::string bytes;
    int key;
  } rows[] = {
      {"after a line of almost a MiB", std::string((1 << 20) - 20, '7') + "\n100,200\n", Key2},
      {"no line end", "100,200", Key1},
      {"CR LF", "4194312,4194292\r\n100,200\r\n", Key2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    writeFile(dir_ / "data" / "bookmarks.ini", row.bytes);
    ASSERT_TRUE(start());
    ASSERT_TRUE(press({row.key}));
    EXPECT_EQ(worldState.level, Interstellar);
    EXPECT_EQ(gameLoop.craft.x, 100);
    EXPECT_EQ(gameLoop.craft.y, 200);
    endGame();
    started_ = false;
  }
}

TEST_F(Faults, OddServerFiles) {
  const path ini = dir_ / "data" / "server.ini";
  for (const OddFile& row : oddFiles()) {
    SCOPED_TRACE(row.what);
    writeFile(ini, row.bytes);
    ASSERT_TRUE(start());
    EXPECT_TRUE(runs(100));
    EXPECT_EQ(readFile(ini), row.bytes);
    endGame();
    started_ = false;
  }
  writeFile(ini, "localhost\r\n11000\r\n");
  ASSERT_TRUE(start());
  EXPECT_EQ(startupSettings.port, 11000);
}

// A link planted at the name a plain writer used for its temporary file
// turned a bookmark store into an overwrite of the link's target.
TEST_F(Faults, BookmarkStoreNeverWritesThroughAPlantedLink) {
  const std::string victim = "keep these bytes\n";
  writeFile(dir_ / "victim.txt", victim);
  playtest::fs::create_symlink("../victim.txt", dir_ / "data" / "bookmarks.ini.tmp");
  ASSERT_TRUE(start());
  ASSERT_TRUE(press({KeyCtrl, Key2}));
  EXPECT_EQ(readFile(dir_ / "victim.txt"), victim);
  EXPECT_EQ(readFile(dir_ / "data" / "bookmarks.ini"), "\n4194312,4194292\n\n\n\n\n\n\n\n");
  EXPECT_TRUE(playtest::fs::is_symlink(dir_ / "data" / "bookmarks.ini.tmp"));
  EXPECT_FALSE(playtest::fs::is_symlink(dir_ / "data" / "bookmarks.ini"));
}

// A player's bookmarks.ini that links elsewhere stays a link, and a private
// file stays private.
TEST_F(Faults, BookmarkStoreKeepsTheLinkAndTheMode) {
  playtest::fs::create_directory(dir_ / "mine");
  writeFile(dir_ / "mine" / "bookmarks.ini", goodBookmarks);
  ASSERT_EQ(chmod((dir_ / "mine" / "bookmarks.ini").c_str(), 0600), 0);
  playtest::fs::create_symlink("../mine/bookmarks.ini", dir_ / "data" / "bookmarks.ini");
  ASSERT_TRUE(start());
  ASSERT_TRUE(press({KeyCtrl, Key3}));
  EXPECT_TRUE(playtest::fs::is_symlink(dir_ / "data" / "bookmarks.ini"));
  const std::string saved = readFile(dir_ / "mine" / "bookmarks.ini");
  EXPECT_EQ(saved, "4194312,4194292\n4194310,4194295#512,300\n4194312,4194292\n\n\n\n\n\n100,200\n");
  struct stat st{};
  ASSERT_EQ(stat((dir_ / "mine" / "bookmarks.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A FIFO blocked the game in open for ever and /dev/zero was read until
// memory ran out: either in place of a data file is now taken as missing,
// said once on standard error, and left as it was.
TEST_F(Faults, FifoOrDeviceInPlaceOfADataFile) {
  for (const char* name : {"server.ini", "bookmarks.ini", "bookmarks.log"}) {
    for (bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(name) + (fifo ? " as a FIFO" : " as /dev/zero"));
      const path file = dir_ / "data" / name;
      playtest::fs::remove(file);
      if (fifo) ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
      else playtest::fs::create_symlink("/dev/zero", file);
      const std::string note = "quorvane: data/" + std::string(name) + ": Not a regular file";

      std::string errors;
      ASSERT_TRUE(startKeepingErrors(errors));
      const bool readAtStart = std::string(name) != "bookmarks.log";
      EXPECT_EQ(errors, readAtStart ? note + "; treated as missing\n" : "");
      ::testing::internal::CaptureStderr();
      ASSERT_TRUE(press({KeyCtrl, Key2}));
      errors = ::testing::internal::GetCapturedStderr();
      EXPECT_TRUE(runs(50));
      EXPECT_EQ(bookmarks.entries[2], "4194312,4194292");
      const bool ini = std::string(name) == "bookmarks.ini";
      EXPECT_EQ(messageShown("Bookmark not saved: Not a regular file"), ini);
      EXPECT_EQ(errors, std::string(name) == "bookmarks.log" ? note + "; not written\n" : "");
      EXPECT_EQ(playtest::fs::is_fifo(file), fifo);
      EXPECT_EQ(playtest::fs::is_symlink(file), !fifo);
      endGame();
      started_ = false;
      playtest::fs::remove(file);
      playtest::fs::remove(dir_ / "data" / "bookmarks.ini");
      playtest::fs::remove(dir_ / "data" / "bookmarks.log");
      writeFile(dir_ / "data" / "server.ini", "localhost\n11000\n");
    }
  }
}

// A read-only bookmarks.ini was replaced by a store, keeping only its mode;
// now the store is refused, for root too.
TEST_F(Faults, ReadOnlyBookmarkFileKeepsItsBytes) {
  writeGoodBookmarkFiles();
  const path ini = dir_ / "data" / "bookmarks.ini";
  ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
  ASSERT_TRUE(start());
  ASSERT_TRUE(press({KeyCtrl, Key3}));
  EXPECT_EQ(bookmarks.entries[3], "4194312,4194292");
  EXPECT_TRUE(messageShown("Bookmark not saved: Permission denied"));
  ASSERT_EQ(chmod(ini.c_str(), 0644), 0);
  EXPECT_EQ(readFile(ini), goodBookmarks);
}

// The temporary name was built from the target's and grew too long for a
// bookmarks.ini linked to a long name.
TEST_F(Faults, BookmarkLinkedToALongNameIsStored) {
  const std::string longName(250, 'n');
  writeFile(dir_ / longName, goodBookmarks);
  playtest::fs::create_symlink("../" + longName, dir_ / "data" / "bookmarks.ini");
  ASSERT_TRUE(start());
  ASSERT_TRUE(press({KeyCtrl, Key4}));
  EXPECT_FALSE(messageShown("Bookmark not saved: File name too long"));
  EXPECT_EQ(readFile(dir_ / longName),
            "4194312,4194292\n4194310,4194295#512,300\n\n4194312,4194292\n\n\n\n\n100,200\n");
  EXPECT_TRUE(playtest::fs::is_symlink(dir_ / "data" / "bookmarks.ini"));
}

// Games killed mid-write left their temporary files for ever. Start-up
// takes away those of writers that are gone, and nothing else.
TEST_F(Faults, StartUpRemovesTheTemporariesOfKilledGames) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::vector<path> stale = {dir_ / "data" / (".quorvane-" + dead + "-0.tmp"),
                                   dir_ / "data" / ("bookmarks.ini." + dead + ".2.tmp"),
                                   dir_ / "shots" / (".quorvane-" + dead + "-1.tmp"),
                                   dir_ / "shots" / ("shot12345.png." + dead + ".0.tmp")};
  const path fresh = dir_ / "shots" / (".quorvane-" + dead + "-2.tmp");
  const path alive = dir_ / "data" / (".quorvane-" + std::to_string(getppid()) + "-0.tmp");
  const time_t old = std::time(nullptr) - 120;
  const timespec times[2] = {{old, 0}, {old, 0}};
  for (const path& file : {stale[0], stale[1], stale[2], stale[3], fresh, alive}) {
    writeFile(file, "partial");
    if (file != fresh) {
      ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
  }
  ASSERT_TRUE(start());
  for (const path& file : stale) EXPECT_FALSE(playtest::fs::exists(file)) << file;
  EXPECT_TRUE(playtest::fs::exists(fresh));
  EXPECT_TRUE(playtest::fs::exists(alive));
}

TEST_F(Faults, MissingShotsDirectory) {
  playtest::fs::remove_all(dir_ / "shots");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screenshot());
  EXPECT_FALSE(screenshotMessageShown());
  EXPECT_TRUE(messageShown("Screenshot not saved: No such file or directory"));
  EXPECT_FALSE(playtest::fs::exists(dir_ / "shots"));
  EXPECT_TRUE(runs(100));
}

TEST_F(Faults, ReadOnlyShotsDirectory) {
  using playtest::fs::perms;
  playtest::fs::permissions(dir_ / "shots", perms::owner_read | perms::owner_exec);
  if (canCreateIn(dir_ / "shots")) GTEST_SKIP() << "permission bits do not stop this user";
  ASSERT_TRUE(start());
  ASSERT_TRUE(screenshot());
  EXPECT_FALSE(screenshotMessageShown());
  EXPECT_TRUE(messageShown("Screenshot not saved: Permission denied"));
  EXPECT_TRUE(namesIn(dir_ / "shots").empty());
  EXPECT_TRUE(runs(100));
}

// Every start-up draws the same screenshot names, so a full disk meets the
// picture an earlier run saved under the same name.
TEST_F(Faults, FullShotsDiskKeepsTheEarlierPicture) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(screenshot());
  ASSERT_TRUE(screenshotMessageShown());
  const std::vector<std::string> saved = namesIn(dir_ / "shots");
  ASSERT_EQ(saved.size(), 1u);
  const path picture = dir_ / "shots" / saved[0];
  const std::string before = readFile(picture);
  EXPECT_EQ(messageLog.lines[1], "Screenshot saved to shots/" + saved[0]);

  restart();
  {
    FileSizeLimit full(4096);
    ASSERT_TRUE(full.active());
    ASSERT_TRUE(screenshot());
    EXPECT_TRUE(runs(50));
  }
  EXPECT_FALSE(screenshotMessageShown());
  EXPECT_TRUE(messageShown("Screenshot not saved: File too large"));
  EXPECT_EQ(readFile(picture), before);
  EXPECT_EQ(namesIn(dir_ / "shots"), saved);

  restart(); // the same number again, now with room: a name of its own
  ASSERT_TRUE(screenshot());
  const std::string second = saved[0].substr(0, saved[0].size() - 4) + "-2.png";
  EXPECT_EQ(messageLog.lines[1], "Screenshot saved to shots/" + second);
  EXPECT_EQ(readFile(picture), before);
  EXPECT_EQ(namesIn(dir_ / "shots"), (std::vector<std::string>{second, saved[0]})); // sorted
}

// The picture is written in the background; the frames go on meanwhile and
// one of them reports it.
// Labels: threads
TEST_F(Faults, ScreenshotIsReportedByALaterFrame) {
  ASSERT_TRUE(start());
  postKey(extendedKey(KeyF10));
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int frames = 0;
  while (!screenshotMessageShown() && std::chrono::steady_clock::now() < giveUp) {
    ASSERT_TRUE(frame());
    ++frames;
  }
  ASSERT_TRUE(screenshotMessageShown());
  EXPECT_GE(frames, 2); // never the F10 frame itself: it only takes the picture
  const std::vector<std::string> names = namesIn(dir_ / "shots");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(messageLog.lines[1], "Screenshot saved to shots/" + names[0]);
}

// Escape right after F10s: the game ends only once every picture is down.
// Labels: threads
TEST_F(Faults, EndingTheGameFinishesPendingScreenshots) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(runs(5));
  for (int i = 0; i < 3; ++i) {
    postKey(extendedKey(KeyF10));
    ASSERT_TRUE(frame());
  }
  postKey("\x1b");
  ASSERT_FALSE(frame());
  endGame();
  started_ = false;
  const std::vector<std::string> names = namesIn(dir_ / "shots");
  ASSERT_EQ(names.size(), 3u);
  for (const std::string& name : names) {
    const std::string png = readFile(dir_ / "shots" / name);
    ASSERT_GT(png.size(), 12u) << name;
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << name;
  }
  EXPECT_TRUE(screenshotMessageShown());
}

// F10 twice on the inter-stellar help screen draws the same number twice;
// the second picture used to replace the first.
TEST_F(Faults, TwoScreenshotsOfTheHelpScreenKeepBoth) {
  ASSERT_TRUE(start());
  for (int i = 0; i < 2; ++i) {
    postKey(extendedKey(KeyF1));
    ASSERT_TRUE(runs(2));
    ASSERT_TRUE(gameLoop.helpShown);
    ASSERT_TRUE(screenshot());
  }
  const std::vector<std::string> names = namesIn(dir_ / "shots");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].substr(0, names[1].size() - 4) + "-2.png", names[0]); // sorted
  EXPECT_EQ(readFile(dir_ / "shots" / names[0]), readFile(dir_ / "shots" / names[1]));
}

} // namespace
