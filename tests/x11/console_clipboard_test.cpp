// The console's Ctrl+C and Ctrl+V against the desktop CLIPBOARD on an Xvfb
// of the test's own, with xclip as the other program.
// Labels: threads
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "nav/ship.h"
#include "platform/x11/clipboard.h"
#include "ui/console.h"
#include "x11/xvfb.h"

namespace {

// What another program pastes from CLIPBOARD; every wait bounded.
std::string clipboardText() {
  std::string text;
  if (FILE* in = popen("timeout 5 xclip -o -selection clipboard 2>/dev/null", "r")) {
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    pclose(in);
  }
  return text;
}

// xclip in the foreground, offering the file's bytes until it is ended.
pid_t startXclip(const std::string& file) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(file.c_str(), O_RDONLY);
    int quiet = open("/dev/null", O_WRONLY);
    if (fd < 0 || quiet < 0 || dup2(fd, 0) < 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0) _exit(127);
    execlp("xclip", "xclip", "-quiet", "-i", "-selection", "clipboard", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void endXclip(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The console on a headless page of its own, with the X11 backend's clipboard.
const PlatformBackend& headlessWithX11Clipboard() {
  static const PlatformBackend backend = [] {
    PlatformBackend b = headlessBackend();
    b.clipboardGet = x11ClipboardGet;
    b.clipboardSet = x11ClipboardSet;
    b.clipboardShutdown = x11ClipboardShutdown;
    b.pasteStart = x11PasteStart;
    b.pasteTake = x11PasteTake;
    return b;
  }();
  return backend;
}

class ConsoleClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    x11ClipboardShutdown();
    REQUIRE_XVFB(*server);
    setenv("DISPLAY", server->display().c_str(), 1);
    usePlatform(headlessWithX11Clipboard());
    resetConsole();
    console.open = true;
  }

  void TearDown() override {
    x11ClipboardShutdown();
    if (xclip > 0) endXclip(xclip);
    unsetenv("DISPLAY");
  }

  // xclip owning CLIPBOARD with `text`, as another program that copied it.
  void offerWithXclip(const std::string& text) {
    std::string file = ::testing::TempDir() + "console_offer_" + std::to_string(getpid());
    std::ofstream(file, std::ios::binary) << text;
    xclip = startXclip(file);
    ASSERT_GT(xclip, 0);
    for (int i = 0; i < 300 && clipboardText() != text; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::remove(file.c_str()); // xclip has read it all before it owns the selection
    ASSERT_EQ(clipboardText(), text) << "xclip never took CLIPBOARD";
  }

  // One frame with the keys held, after the shortcuts' pause (the headless
  // clock stands still otherwise), then frames until a paste is in. No
  // frame may wait: the clock must not move in any of them.
  std::string step(std::string line, std::initializer_list<int> held) {
    advanceHeadlessClock(shortcutPause);
    const double before = programClock();
    console.line = line;
    consoleStep(console, frameInput(held), craft, *view);
    for (int i = 0; i < 600 && console.pasting; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      consoleStep(console, frameInput({}), craft, *view);
    }
    EXPECT_FALSE(console.pasting);
    EXPECT_EQ(programClock(), before);
    return console.line;
  }

  std::unique_ptr<XvfbServer> server =
      std::make_unique<XvfbServer>(std::vector<std::string>{"-noreset"});
  pid_t xclip = -1;
  Ship craft{0, 0, 0.0f};
  std::unique_ptr<ViewGrid> view = std::make_unique<ViewGrid>();
};

TEST_F(ConsoleClipboard, CtrlCOffersTheLineAndAnEmptyLineKeepsTheOffer) {
  EXPECT_EQ(step("abc", {KeyCtrl, KeyC}), "abc");
  EXPECT_EQ(clipboardText(), "abc");
  EXPECT_EQ(step("", {KeyCtrl, KeyC}), "");
  EXPECT_EQ(clipboardText(), "abc");
}

TEST_F(ConsoleClipboard, CtrlVAppendsWhatAnotherProgramCopied) {
  offerWithXclip("4194312,4194292");
  EXPECT_EQ(step("/goto ", {KeyCtrl, KeyV}), "/goto 4194312,4194292");
  EXPECT_TRUE(console.open);
}

// With Ctrl, V and C all down the paste comes first, so the copy carries it.
TEST_F(ConsoleClipboard, PasteComesBeforeCopy) {
  offerWithXclip("cd");
  EXPECT_EQ(step("ab", {KeyCtrl, KeyV, KeyC}), "abcd");
  EXPECT_EQ(clipboardText(), "abcd");
}

// Pastes used to grow the line without end, and each frame drew all of it.
TEST_F(ConsoleClipboard, PastesStopAtTheLineLimit) {
  const std::string pasted(3000, '7');
  offerWithXclip(pasted);
  std::string line = step("ab", {KeyCtrl, KeyV});
  EXPECT_EQ(line, "ab" + pasted);
  line = step(line, {KeyCtrl, KeyV});
  EXPECT_EQ(line, "ab" + std::string(consoleLineLimit - 2, '7'));
  EXPECT_EQ(step(line, {KeyCtrl, KeyV}), line);
}

} // namespace
