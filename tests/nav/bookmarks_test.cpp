// Bookmark keys, the ini file they are kept in and the log of stores.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "nav_fixture.h"

using namespace navtest;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& name) {
  // A missing file reads as an empty text, not as an error. Binary mode keeps any CR.
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// The names in data/, sorted: shows a temporary file left behind.
std::vector<std::string> dataFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("data")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  // Counts only lines that end in a newline; a cut-off tail is dropped, so "a\nb" gives one line.
  for (size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1)
    out.push_back(text.substr(p, q - p));
  return out;
}

// Each test runs in a fresh directory holding an empty data/.
struct BookmarkTest : NavTest {
  fs::path home, dir;

  void SetUp() override {
    NavTest::SetUp();
    home = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "bookmarks-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // The bookmark code uses names relative to the working directory, such as data/bookmarks.ini,
    // so moving here keeps a test off the files of the directory it was started in.
    fs::current_path(dir);
    fs::create_directory("data");
  }
  void TearDown() override {
    fs::current_path(home);
    // One test takes the write permission from data/, and without it the files inside could not be
    // removed.
    chmod((dir / "data").c_str(), 0755);
    fs::remove_all(dir);
  }

  void setEntries(const std::string& text) {
    for (int n = 1; n <= 9; ++n) bookmarks.entries[size_t(n)] = text + std::to_string(n);
  }
};

} // namespace

TEST_F(BookmarkTest, StoresTheCellOnEachLevel) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  struct Row {
    std::string path; // how the craft gets there; empty: the galaxy map
    std::string want;
  };
  const Row rows[] = {
      {"", "40,40"},
      {"100,200", "100,200"},
      {p->path(), p->path()},
      {p->path() + "#-1,-1", p->path() + "#512,512"},
      {p->path() + "#-1,-1#30,40", p->path() + "#-1,-1#30,40"},
      {p->path() + "#-1,-1#30,40#5,6", p->path() + "#-1,-1#30,40#5,6"},
      {p->path() + "#-1,-1#30,40#5,6#7,8", p->path() + "#-1,-1#30,40#5,6#7,8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    freshWorld();
    fs::remove("data/bookmarks.log");
    if (row.path.empty()) {
      worldState.level = GalaxyMap;
      updateLevelExtents(worldState);
      ship.x = ship.y = 40;
    } else {
      ASSERT_TRUE(go(row.path));
    }
    const std::string& want = row.want;
    step({KeyCtrl, Key1});
    EXPECT_EQ(bookmarks.entries[1], want);
    EXPECT_TRUE(navigation.actionTimer.enabled);
    EXPECT_EQ(readFile("data/bookmarks.ini"), want + "\n\n\n\n\n\n\n\n\n");
    std::vector<std::string> log = lines(readFile("data/bookmarks.log"));
    ASSERT_EQ(log.size(), 1u);
    // Paths hold only digits, ",", "#" and "-", none special in a pattern.
    const std::regex format(R"((0[1-9]|1[0-2])-[0-3]\d-\d{4} [0-2]\d:[0-5]\d:[0-5]\d : )" + want);
    EXPECT_TRUE(std::regex_match(log[0], format)) << log[0];
  }
}

TEST_F(BookmarkTest, GalaxyMapBookmarkLeadsToInterstellarSpace) {
  worldState.level = GalaxyMap;
  updateLevelExtents(worldState);
  ship.x = ship.y = 40;
  step({KeyCtrl, Key1});
  step({Key1});
  ASSERT_EQ(events.bookmarkRequest, 1);
  EXPECT_TRUE(go(bookmarks.entries[1]));
  EXPECT_EQ(worldState.level, Interstellar);
  EXPECT_EQ(ship.x, 40);
  EXPECT_EQ(ship.y, 40);
}

TEST_F(BookmarkTest, TwoDigitsHeldStoreBoth) {
  ASSERT_TRUE(go("100,200"));
  // Set in memory and not on disk; a store writes the whole table, so it must show up as the last
  // line of the file.
  bookmarks.entries[9] = "9,9";
  step({KeyCtrl, Key2, Key5});
  EXPECT_EQ(bookmarks.entries[2], "100,200");
  EXPECT_EQ(bookmarks.entries[5], "100,200");
  EXPECT_EQ(lines(readFile("data/bookmarks.log")).size(), 2u);
  EXPECT_EQ(readFile("data/bookmarks.ini"), "\n100,200\n\n\n100,200\n\n\n\n9,9\n");
  EXPECT_EQ(dataFiles(), (std::vector<std::string>{"bookmarks.ini", "bookmarks.lock", "bookmarks.log"}));
}

TEST_F(BookmarkTest, RecallAsksForTheLastSetDigitHeld) {
  bookmarks.entries[3] = "1,1";
  bookmarks.entries[7] = "2,2";
  struct Row {
    std::vector<int> keys;
    int want;
    bool restarted;
  };
  const Row rows[] = {
      {{Key3}, 3, true},
      {{Key3, Key7}, 7, true},
      {{Key3, Key8}, 3, true}, // entry 8 is empty
      {{Key4}, 0, false},      // an empty entry leaves the timer ready
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.want);
    startTimer(navigation.actionTimer, 0.5, false);
    FrameInput input;
    for (int k : row.keys) input.heldKeys.set(size_t(k));
    NavEvents events;
    navigationStep(ship, *grid, 0, input, events);
    EXPECT_EQ(events.bookmarkRequest, row.want);
    EXPECT_EQ(navigation.actionTimer.enabled, row.restarted);
  }
  EXPECT_FALSE(fs::exists("data/bookmarks.ini")); // recalling writes nothing
}

TEST_F(BookmarkTest, BuildModeDisablesBookmarkKeys) {
  const auto& p = smallPlanet();
  ASSERT_TRUE(p);
  ASSERT_TRUE(go(p->path() + "#-1,-1#30,40#5,6"));
  navigation.buildMode = true;
  bookmarks.entries[8] = "1,1";
  step({KeyCtrl, Key1});
  step({Key8});
  EXPECT_EQ(bookmarks.entries[1], "");
  EXPECT_EQ(events.bookmarkRequest, 0);
  EXPECT_FALSE(fs::exists("data/bookmarks.ini"));
}

TEST_F(BookmarkTest, LoadsWhatItCanOfAnyFile) {
  const std::string longLine(10000, '7');
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> want; // entries 1..9
  };
  // Lines fill the slots in order: CR is stripped, text past the ninth line is ignored, a line is
  // cut at 4096 characters and the last one needs no newline. In the MiB row the sevens use up the
  // whole limit of 1048576 bytes, so 5,5 is out of reach.
  const Row rows[] = {
      {"as written", "1,1\n\n3,3#4,4\n\n\n\n\n\n9,9\n",
       {"1,1", "", "3,3#4,4", "", "", "", "", "", "9,9"}},
      {"short", "1,1\n2,2", {"1,1", "2,2", "", "", "", "", "", "", ""}},
      {"CR LF", "1,1\r\n2,2\r\n", {"1,1", "2,2", "", "", "", "", "", "", ""}},
      {"too many", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"long line", longLine + "\n5,5\n",
       {std::string(4096, '7'), "5,5", "", "", "", "", "", "", ""}},
      // Only the first MiB of a file is read.
      {"past the first MiB", std::string(1 << 20, '7') + "\n5,5\n",
       {std::string(4096, '7'), "", "", "", "", "", "", "", ""}},
      {"binary", std::string("\0\xff\x01,2\n", 6) + "x",
       {std::string("\0\xff\x01,2", 5), "x", "", "", "", "", "", "", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Slots that the file does not fill must come out empty, so old values are put there first.
    setEntries("old");
    writeFile("data/bookmarks.ini", row.text);
    loadBookmarks("data/bookmarks.ini");
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(bookmarks.entries[size_t(n)], row.want[size_t(n - 1)]);
  }
  setEntries("old");
  loadBookmarks("data/missing.ini");
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(bookmarks.entries[size_t(n)], "");
}

TEST_F(BookmarkTest, SavedFileLoadsBack) {
  setEntries("12,");
  // An empty slot must still take a line, or the slots after it would move up by one.
  bookmarks.entries[4] = "";
  ASSERT_EQ(saveBookmarks("data/bookmarks.ini"), 0);
  EXPECT_EQ(lines(readFile("data/bookmarks.ini")).size(), 9u);
  BookmarkTable saved = bookmarks;
  resetBookmarks();
  loadBookmarks("data/bookmarks.ini");
  EXPECT_EQ(bookmarks.entries, saved.entries);
}

TEST_F(BookmarkTest, AppendLineAddsOneLineEachTime) {
  EXPECT_EQ(appendLine("first", "data/bookmarks.log"), 0);
  EXPECT_EQ(appendLine("second", "data/bookmarks.log"), 0);
  EXPECT_EQ(readFile("data/bookmarks.log"), "first\nsecond\n");
  EXPECT_EQ(appendLine("x", "nowhere/bookmarks.log"), ENOENT);
}

TEST_F(BookmarkTest, WithoutADataDirectoryTheEntryIsStillStored) {
  fs::remove_all("data");
  ASSERT_TRUE(go("100,200"));
  step({KeyCtrl, Key3});
  EXPECT_EQ(bookmarks.entries[3], "100,200");
  // One store gives one message although neither the table nor the log can be written.
  EXPECT_EQ(events.bookmarkFailures, std::vector<std::string>{"No such file or directory"});
  step({KeyCtrl, Key2, Key5}); // each store that fails says so
  EXPECT_EQ(events.bookmarkFailures.size(), 2u);
  step({KeyCtrl});
  EXPECT_TRUE(events.bookmarkFailures.empty());
  EXPECT_FALSE(fs::exists("data"));
}

TEST_F(BookmarkTest, ReadOnlyDirectoryKeepsTheOldFile) {
  writeFile("data/bookmarks.ini", "old\n\n\n\n\n\n\n\n\n");
  // The file itself stays writable, so a rewrite in place could still change it; what is barred is
  // creating or renaming files in data/.
  chmod("data", 0555);
  if (access("data", W_OK) == 0) GTEST_SKIP() << "running as root: chmod does not stop writes";
  ASSERT_TRUE(go("100,200"));
  step({KeyCtrl, Key1});
  EXPECT_EQ(bookmarks.entries[1], "100,200");
  EXPECT_EQ(readFile("data/bookmarks.ini"), "old\n\n\n\n\n\n\n\n\n");
}

// A full disk in the middle of the rewrite used to leave a cut-off file.
TEST_F(BookmarkTest, FullDiskKeepsTheOldFile) {
  const std::string old = "old\n\n\n\n\n\n\n\n\n";
  writeFile("data/bookmarks.ini", old);
  // Nine lines of 202 bytes, newline included, make 1818 bytes, far beyond the limit of 64 set
  // below.
  setEntries(std::string(200, '1'));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails with
  // EFBIG instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowers the soft limit alone, so an ordinary process may raise it again. It goes back before
  // the checks, since it applies to all files the process writes.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int error = saveBookmarks("data/bookmarks.ini");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(readFile("data/bookmarks.ini"), old);
  EXPECT_EQ(dataFiles(), std::vector<std::string>{"bookmarks.ini"});
}

// Two games on one data folder: each rewrote the table it had loaded, so a
// store of one lost the other's. Each process stores its own slot 200 times
// and reads the file back after each store: its slot must hold what it
// stored last, and in the end both slots and every log line are there.
TEST_F(BookmarkTest, TwoGamesStoringAlternateSlotsLoseNone) {
  constexpr int stores = 200;
  ASSERT_TRUE(go("100,200"));
  auto storeAll = [](int slot) {
    int lost = 0;
    for (int i = 0; i < stores; ++i) {
      if (!storeBookmark(slot, i, slot).empty()) ++lost;
      BookmarkTable seen = bookmarks;
      loadBookmarks("data/bookmarks.ini");
      if (bookmarks.entries[size_t(slot)] != std::to_string(i) + "," + std::to_string(slot)) ++lost;
      bookmarks = seen;
    }
    return lost;
  };
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) _exit(std::min(storeAll(2), 100));
  const int lostHere = storeAll(1);
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "stores of slot 2 lost";
  EXPECT_EQ(lostHere, 0) << "stores of slot 1 lost";
  loadBookmarks("data/bookmarks.ini");
  EXPECT_EQ(bookmarks.entries[1], std::to_string(stores - 1) + ",1");
  EXPECT_EQ(bookmarks.entries[2], std::to_string(stores - 1) + ",2");
  const std::vector<std::string> log = lines(readFile("data/bookmarks.log"));
  EXPECT_EQ(log.size(), size_t(2 * stores));
  const std::regex whole(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d : \d{1,3},[12])");
  for (const std::string& line : log) EXPECT_TRUE(std::regex_match(line, whole)) << line;
  EXPECT_EQ(dataFiles(), (std::vector<std::string>{"bookmarks.ini", "bookmarks.lock", "bookmarks.log"}));
}

// Labels: threads
// A store's lock wait and rewrite ran on the frame thread, and a lock held
// by another game stalled the frame. Queued while the lock is held, stores
// wait on their own thread; a full queue refuses the next; once the lock is
// free they are written in the order made, each slot holding its last.
TEST_F(BookmarkTest, StoresWaitOnTheirThreadAndLandInOrder) {
  writeFile("data/bookmarks.lock", "");
  const int held = open("data/bookmarks.lock", O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0); // another open file: it holds the lock against the store
  for (int i = 0; i < pendingStoreLimit; ++i) {
    const int slot = i % 9 + 1;
    bookmarks.entries[size_t(slot)] = std::to_string(i) + ",0";
    ASSERT_TRUE(queueBookmarkStore({slot, bookmarks.entries[size_t(slot)], "line " + std::to_string(i), bookmarks}));
  }
  EXPECT_FALSE(queueBookmarkStore({1, "lost,0", "lost", bookmarks}));
  EXPECT_FALSE(waitForBookmarkStoresWithin(0.0)); // the first waits for the lock
  EXPECT_FALSE(fs::exists("data/bookmarks.ini"));
  close(held);
  ASSERT_TRUE(waitForBookmarkStoresWithin(30.0));
  EXPECT_EQ(finishedBookmarkStores(), std::vector<std::string>{});
  std::string want;
  for (int slot = 1; slot <= 9; ++slot) want += std::to_string(pendingStoreLimit - 1 - (pendingStoreLimit - slot) % 9) + ",0\n";
  EXPECT_EQ(readFile("data/bookmarks.ini"), want);
  std::vector<std::string> log = lines(readFile("data/bookmarks.log"));
  ASSERT_EQ(log.size(), size_t(pendingStoreLimit));
  for (int i = 0; i < pendingStoreLimit; ++i) EXPECT_EQ(log[size_t(i)], "line " + std::to_string(i));
}
