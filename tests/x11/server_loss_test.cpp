// The X server going away under the real game in the middle of play: the
// game ends on its own with one line on standard error and a non-zero
// status, not by a signal and not by hanging.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "x11/xvfb.h"

namespace {

namespace fs = std::filesystem;

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The one Xvfb this process has started, found among its children; the
// harness keeps the id to itself. -1 unless there is exactly one.
pid_t ourXvfb() {
  pid_t found = -1;
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue; // not a process
    std::string stat = readFile(entry.path().string() + "/stat");
    size_t close = stat.rfind(')'); // the name may hold spaces and brackets
    if (close == std::string::npos || stat.find("(Xvfb)") == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    if (parent == getpid() && state != 'Z') {
      found = std::stoi(id);
      ++count;
    }
  }
  return count == 1 ? found : -1;
}

// The CLIPBOARD text as another program reads it.
std::string clipboardText(const std::string& display, const std::string& scratch) {
  std::string file = scratch + "/clipboard.txt";
  runWithDisplay(display,
                 {"sh", "-c", "xclip -o -selection clipboard -t STRING > '" + file + "'"}, 5000);
  return readFile(file);
}

void flyNorth(GameProcess& game, const std::string&) {
  ASSERT_TRUE(game.keyDown("w")); // still held when the server goes
  sleepSeconds(0.3);
}

// The console's Ctrl+C leaves a serving thread with a connection of its own,
// which the game must not wait for once the server is gone.
void offerTheConsoleLine(GameProcess& game, const std::string& display) {
  ASSERT_TRUE(game.sendKey("t"));
  sleepSeconds(0.2);
  for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(game.sendKey(key));
  ASSERT_TRUE(game.keyDown("ctrl"));
  ASSERT_TRUE(game.keyDown("c"));
  sleepSeconds(0.2);
  ASSERT_TRUE(game.keyUp("c"));
  ASSERT_TRUE(game.keyUp("ctrl"));
  sleepSeconds(0.6); // the shortcut's pause
  ASSERT_EQ(clipboardText(display, game.workDir()), "abc");
}

} // namespace

TEST(ServerLoss, EndsTheGameWithOneLineAndAFailureStatus) {
  struct Row {
    const char* name;
    void (*play)(GameProcess&, const std::string&);
    int signal;
  } rows[] = {
      {"in flight with W held, server killed", flyNorth, SIGKILL},
      {"console line offered on CLIPBOARD, server terminated", offerTheConsoleLine, SIGTERM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    XvfbServer server;
    REQUIRE_XVFB(server);
    GameProcess game(server.display());
    ASSERT_TRUE(game.started()) << game.error();
    ASSERT_TRUE(game.findWindow("Quorvane Client", 15)) << game.standardError();
    ASSERT_TRUE(game.passTitle());
    sleepSeconds(1.2); // past the first second and the action timer
    row.play(game, server.display());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game.running()) << game.standardError();

    pid_t xvfb = ourXvfb();
    ASSERT_GT(xvfb, 0);
    ASSERT_EQ(kill(xvfb, row.signal), 0);
    int status = game.waitExit(5);
    std::string err = game.standardError();
    EXPECT_NE(status, -1) << "still running 5 s after the server went";
    EXPECT_NE(status, 0);
    EXPECT_LT(status, 128) << "ended by signal " << status - 128;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_GT(err.size(), 10u) << err;
  }
}
