// Regression: an append that only partly fitted on a full disk left a torn
// line in the bookmark log, and the next line appended ran into it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "nav/location.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TornLogLine, AFailedAppendLeavesTheLogAsItWas) {
  const fs::path dir = fs::temp_directory_path() / ("quorvane-torn-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path log = dir / "bookmarks.log";
  const std::string old = "03-21-2009 14:05:09 : 100,200\n";
  std::ofstream(log, std::ios::binary) << old;

  // Room for ten more bytes: part of the next line would fit.
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = old.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int error = appendLine("03-22-2009 10:00:00 : 4194312,4194292", log.string());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, handler);

  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(contents(log), old);
  EXPECT_EQ(appendLine("03-23-2009 11:00:00 : 1,2", log.string()), 0);
  EXPECT_EQ(contents(log), old + "03-23-2009 11:00:00 : 1,2\n");
  fs::remove_all(dir);
}

} // namespace
