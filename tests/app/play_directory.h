// A fresh working directory with data/ and shots/ for one headless game, and
// the helpers that start it and read files back.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace playtest {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test plays in its own directory under the system's temporary one.
class PlayDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    dir_ = fs::temp_directory_path() / ("quorvane-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "shots");
    writeFile(dir_ / "data" / "server.ini", "localhost\n11000\n");
    fs::current_path(dir_);
    usePlatform(headlessBackend());
    sink_ = std::fopen("/dev/null", "w");
  }

  void TearDown() override {
    if (started_) endGame();
    if (sink_) std::fclose(sink_);
    fs::current_path(old_);
    std::error_code ignored;
    for (const char* sub : {"", "data", "shots"})
      fs::permissions(dir_ / sub, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  // Start-up as the real entry routine runs it, the title passed by a key.
  bool start() {
    postKey(" ");
    started_ = startGame({"quorvane"}, sink_, sink_) == -1;
    return started_;
  }

  // One frame of 16 ms of game time: 14 ms here, the loop's own 2 ms sleep.
  static bool frame() {
    advanceHeadlessClock(0.014);
    return runFrame();
  }

  fs::path old_, dir_;
  FILE* sink_ = nullptr;
  bool started_ = false;
};

} // namespace playtest
