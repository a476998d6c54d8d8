// A private X server per test and the real game binary run against it: the
// harness of every test that needs a real display. Every wait is bounded.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Xvfb on a display number it picks itself (-displayfd), a screen of
// 1280x1024x24 unless told, no TCP, and no reset when its last client leaves
// (a resetting server refuses connections for a moment). Stopped by the
// destructor.
struct XvfbServer {
  explicit XvfbServer(const std::vector<std::string>& extraArgs = {},
                      const std::string& screen = "1280x1024x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool available() const { return available_; } // false: no Xvfb binary
  bool started() const { return !display_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; } // ":N"
  void stop(); // ends the server early, as a lost display would
  bool signal(int number); // sends it a signal; the destructor still reaps it

 private:
  bool available_ = false;
  pid_t pid_ = -1;
  std::string display_, error_, logFile_;
};

// Skips the test when Xvfb is not installed; fails it when Xvfb will not start.
#define REQUIRE_XVFB(server)                                                  \
  do {                                                                        \
    if (!(server).available()) GTEST_SKIP() << "Xvfb is not installed";       \
    ASSERT_TRUE((server).started()) << (server).error();                      \
  } while (0)

// The game binary in a fresh working directory (data/server.ini copied from
// the source tree, an empty shots/), standard output and error captured.
// An empty display runs it with DISPLAY unset. The destructor kills it if it
// still runs and removes the directory.
struct GameProcess {
  // A file-size limit of 0 or more bytes is set in the game's process
  // (RLIMIT_FSIZE, as `ulimit -f` does).
  explicit GameProcess(const std::string& display, const std::vector<std::string>& args = {},
                       long long fileSizeLimit = -1);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Once this game has ended: the binary again in the same working
  // directory (what the last run left in data/ and shots/ kept), on display.
  bool startAgain(const std::string& display, const std::vector<std::string>& args = {});

  bool started() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  const std::string& workDir() const { return workDir_; }
  std::string standardOutput() const;
  std::string standardError() const;

  // The top-level window with this WM_NAME once it is mapped; 0 on time-out.
  // Later calls act on the window found last.
  unsigned long findWindow(const std::string& title = "Quorvane Client", double timeoutSeconds = 10);
  unsigned long window() const { return window_; }

  // Real key events (XTest, through xdotool) after focusing the window; key
  // names are keysym names ("Escape", "space", "F1", "ctrl+x").
  bool sendKey(const std::string& keysym);
  bool keyDown(const std::string& keysym);
  bool keyUp(const std::string& keysym);
  // The keys pressed in order, held holdMs together, then released in the
  // reverse order, or the first one (a modifier) first. One xdotool run, so
  // the hold does not include starting a program.
  bool hold(const std::vector<std::string>& keysyms, int holdMs, bool firstUpFirst = false);
  bool type(const std::string& text, int delayMs = 40); // one key a character, as typed
  // Any key for the title screen, then time to leave it.
  bool passTitle();
  // The window manager's close button: a WM_DELETE_WINDOW client message.
  bool requestClose();
  // Another client destroying the window, as `xdotool windowclose` does.
  bool destroyWindow();

  // The window's pixels as 0xRRGGBB, row by row; empty when unavailable.
  std::vector<uint32_t> capture(int* width = nullptr, int* height = nullptr);
  bool windowSize(int& width, int& height);
  std::string windowProperty(const std::string& name); // a text property, or ""

  // The exit status, 128 + signal when killed by one, -1 on time-out.
  int waitExit(double timeoutSeconds);
  bool running();
  void kill();

 private:
  void start(const std::vector<std::string>& args, long long fileSizeLimit);
  bool xdotool(const std::vector<std::string>& args);
  void* connection(); // the harness's own Display*, opened on first use

  std::string display_, rootDir_, workDir_, error_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  unsigned long window_ = 0;
  void* x_ = nullptr;
};

void sleepSeconds(double seconds);

// The game's data/bookmarks.ini holding these entries as bookmarks 1, 2, ...;
// the rest of the nine empty. Read once the title screen is passed.
bool writeBookmarks(const GameProcess& game, const std::vector<std::string>& entries);

// The same lookups for a window of any client, this process included.
unsigned long findWindowByName(const std::string& display, const std::string& title,
                               double timeoutSeconds);
std::vector<uint32_t> captureWindow(const std::string& display, unsigned long window,
                                    int* width = nullptr, int* height = nullptr);

// Runs argv[0] from PATH with DISPLAY set to display (unset when empty), to
// its end or the time-out (then killed); the exit status or -1.
int runWithDisplay(const std::string& display, const std::vector<std::string>& argv, int timeoutMs);

// Started and its window shown, the title screen waiting for its key; the
// failure names why (the start error, or the exit status and stderr).
::testing::AssertionResult gameWindowShown(GameProcess& game);
// Its window shown and the title screen passed, then settleSeconds of play
// for what the test needs to have run first (the first second's zero step,
// the action timer).
::testing::AssertionResult gameInPlay(GameProcess& game, double settleSeconds);

// F10, then the pixels of the PNG it writes as 0xRRGGBB, its size in width
// and height; empty when none came.
std::vector<uint32_t> screenshotPixels(GameProcess& game, int& width, int& height);

// Whether the window comes to that size within three seconds.
bool waitForSize(GameProcess& game, int wantWidth, int wantHeight);

// Presses `key` `times` times through xdotool, as fast as it types.
bool pressKeyTimes(const std::string& display, GameProcess& game, const std::string& key, int times);
// The names of the files in the game's shots/ folder.
std::vector<std::string> shotFiles(const GameProcess& game);
// Whether a first file comes into shots/ within two seconds.
bool waitForAShot(const GameProcess& game);
