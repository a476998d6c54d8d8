// The clipboard bridge against real peers on an Xvfb of each test's own:
// xclip and xsel paste the game's offers, the game pastes theirs, and
// misbehaving owners and requestors cost at most about a second.
// Labels: threads
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/clipboard.h"
#include "platform/x11/x11.h"
#include "support/paste_rows.h"
#include "x11/hostile_owner.h"
#include "x11/peer_programs.h"
#include "x11/xvfb.h"

// libX11 1.8 leaves the display lock unbalanced when an I/O error exit
// handler returns, and the caller then unlocks it again; ThreadSanitizer
// reports that inside libX11 when a test takes the server away. The bridge
// holds no lock of its own there.
extern "C" const char* __tsan_default_suppressions() { return "mutex:libX11.so\n"; }

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool clipboardOwned() { return selectionOwned("CLIPBOARD"); }

std::string xclipOutput(const char* target) {
  return runProgram({"xclip", "-o", "-selection", "clipboard", "-t", target}, 5000).output;
}

// The X error handlers of a process form a chain; this one puts the
// fixture's counting handler right below the bridge's, so that a test sees
// any X error of the bridge's own connections that the bridge let through
// (in the game it would reach the window's handler, or end the process).
class ErrorHandlerOrder : public ::testing::Environment {
  void SetUp() override {
    { XvfbServer first; } // the harness installs its handler once, on first use
    countEscapedXErrors();
    unsetenv("DISPLAY");
    x11ClipboardGet(selectionClipboard); // the bridge installs its handler on first use
  }
};
const auto* errorHandlerOrder = ::testing::AddGlobalTestEnvironment(new ErrorHandlerOrder);

class ClipboardBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    x11ClipboardShutdown();
    REQUIRE_XVFB(*server);
    setenv("DISPLAY", server->display().c_str(), 1);
    errorsBefore = escapedXErrors();
  }

  void TearDown() override {
    x11ClipboardShutdown();
    for (pid_t pid : peers) endProgram(pid);
    EXPECT_EQ(escapedXErrors(), errorsBefore) << "an X error got past the bridge";
  }

  // xclip in the foreground offering `bytes` on CLIPBOARD until taken over.
  pid_t offerWithXclip(const std::string& bytes) {
    std::string file = ::testing::TempDir() + "clipboard_offer_" + std::to_string(getpid());
    std::ofstream(file, std::ios::binary) << bytes;
    pid_t pid = startProgram({"xclip", "-quiet", "-i", "-selection", "clipboard"}, file);
    peers.push_back(pid);
    EXPECT_TRUE(waitUntil(clipboardOwned, 3000)) << "xclip never took CLIPBOARD";
    std::remove(file.c_str()); // xclip has read it all before it owns the selection
    return pid;
  }

  void endPeers() {
    for (pid_t pid : peers) endProgram(pid);
    peers.clear();
    waitUntil([] { return !clipboardOwned(); }, 2000);
  }

  std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
  std::vector<pid_t> peers;
  int errorsBefore = 0;
};

std::set<std::string> lines(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.insert(line);
  return out;
}

TEST_F(ClipboardBridge, OtherProgramsPasteTheOfferAndItsReplacement) {
  ASSERT_EQ(x11ClipboardSet("abc", selectionClipboard), 1);
  EXPECT_EQ(xclipOutput("STRING"), "abc");
  EXPECT_EQ(runProgram({"xsel", "-b", "-o"}, 5000).output, "abc");
  EXPECT_EQ(lines(xclipOutput("TARGETS")), (std::set<std::string>{"TARGETS", "STRING"}));
  // xclip falls back from UTF8_STRING to STRING by itself; this target it
  // takes as refused.
  ProgramRun other = runProgram({"xclip", "-o", "-selection", "clipboard", "-t", "base/plain"}, 5000);
  EXPECT_EQ(other.output, "");
  EXPECT_NE(other.exitStatus, 0);

  ASSERT_EQ(x11ClipboardSet("abcd", selectionClipboard), 1);
  EXPECT_EQ(xclipOutput("STRING"), "abcd");
  EXPECT_TRUE(waitUntil([] { return clipboardServersRunning() == 1; }, 2000))
      << "the replaced serving thread did not end";
}

// Giving up the selections at exit must not clear one that another program
// has taken over meanwhile.
TEST_F(ClipboardBridge, TakeoverEndsTheServerAndShutdownLeavesItAlone) {
  ASSERT_EQ(x11ClipboardSet("ours", selectionClipboard), 1);
  pid_t xclip = offerWithXclip("theirs");
  EXPECT_TRUE(waitUntil([] { return clipboardServersRunning() == 0; }, 2000));
  x11ClipboardShutdown();
  EXPECT_TRUE(programRunning(xclip));
  EXPECT_EQ(xclipOutput("STRING"), "theirs");
}

TEST_F(ClipboardBridge, OffersCodePage437AsLatin1) {
  struct Row {
    std::string offer, pasted;
  };
  const Row rows[] = {
      {"caf\x82 \x87", "caf\xE9 \xE7"}, // e acute, c cedilla
      {"\xB0\xDB!", "?" "?!"},             // shades have no Latin-1 form
      {std::string("a\0b", 3), "a"},    // up to the first NUL
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pasted);
    ASSERT_EQ(x11ClipboardSet(row.offer, selectionClipboard), 1);
    EXPECT_EQ(xclipOutput("STRING"), row.pasted);
  }
}

TEST_F(ClipboardBridge, PastesWhatXclipOffersInCodePage437) {
  for (const PasteRow& row : pasteRows) {
    SCOPED_TRACE(row.pasted);
    offerWithXclip(row.pasted);
    EXPECT_EQ(x11ClipboardGet(selectionClipboard), row.cp437);
    endPeers();
  }
}

TEST_F(ClipboardBridge, LargeIncrementalOfferIsCutAndItsOwnerKeepsServing) {
  std::string big(3 * 1024 * 1024, ' ');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  pid_t xclip = offerWithXclip(big);

  Clock::time_point start = Clock::now();
  std::string pasted = x11ClipboardGet(selectionClipboard);
  std::printf("3 MiB incremental paste: %.3f s\n", secondsSince(start));
  EXPECT_EQ(pasted.size(), 65536u);
  EXPECT_TRUE(pasted == big.substr(0, 65536)) << "not the first 64 KiB";

  EXPECT_TRUE(programRunning(xclip)) << "the owner was left mid-transfer or ended";
  std::string again = runProgram({"xclip", "-o", "-selection", "clipboard"}, 10000).output;
  EXPECT_EQ(again.size(), big.size());
  EXPECT_TRUE(again == big);
}

TEST_F(ClipboardBridge, NoOwnerGivesEmptyAtOnce) {
  Clock::time_point start = Clock::now();
  EXPECT_EQ(x11ClipboardGet(selectionClipboard), "");
  EXPECT_EQ(x11ClipboardGet(selectionPrimary), "");
  EXPECT_LT(secondsSince(start), 0.3);
}

// Labels: slow
TEST_F(ClipboardBridge, HostileOwnersCostAtMostASecond) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
  struct Row {
    const char* label;
    HostileMode mode;
    std::string bytes, pasted;
    double seconds;
  };
  const Row rows[] = {
      {"never answers", HostileMode::Silent, "", "", 1.5},
      {"32-bit answer", HostileMode::WideFormat, "", "", 1.5},
      {"vanishes mid-transfer", HostileMode::VanishMidIncr, "", "", 1.5},
      {"transfer never ends", HostileMode::Endless, "", "", 6.5},
      {"100 KiB in one property", HostileMode::Bytes, std::string(100000, 'q'),
       std::string(65536, 'q'), 1.5},
      {"bytes 0..255 in one property", HostileMode::Bytes, allBytes, "", 1.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostileOwner owner;
    ASSERT_TRUE(startHostileOwner(owner, row.mode, row.bytes));
    Clock::time_point start = Clock::now();
    std::string pasted = x11ClipboardGet(selectionClipboard);
    double seconds = secondsSince(start);
    EXPECT_TRUE(pasted == row.pasted) << pasted.size() << " bytes pasted";
    EXPECT_LT(seconds, row.seconds);
    EXPECT_GE(owner.requestsSeen, 1);
    stopHostileOwner(owner);
  }
  ASSERT_EQ(x11ClipboardSet("still here", selectionClipboard), 1);
  EXPECT_EQ(x11ClipboardGet(selectionClipboard), "still here");
}

TEST_F(ClipboardBridge, RawLatin1BytesPasteSanely) {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  HostileOwner owner;
  ASSERT_TRUE(startHostileOwner(owner, HostileMode::Bytes, bytes));
  std::string pasted = x11ClipboardGet(selectionClipboard);
  stopHostileOwner(owner);

  ASSERT_GE(pasted.size(), 126u);
  EXPECT_LE(pasted.size(), 255u);
  EXPECT_EQ(pasted.substr(0, 126), bytes.substr(0, 126)) << "controls and ASCII pass unchanged";
  EXPECT_EQ(pasted.find('\x7F'), std::string::npos) << "DEL has no code";
  EXPECT_NE(pasted.find('\x82'), std::string::npos) << "e acute";
  EXPECT_NE(pasted.find('\xE1'), std::string::npos) << "sharp s";
}

TEST_F(ClipboardBridge, VanishedRequestorsLeaveTheOfferServed) {
  ASSERT_EQ(x11ClipboardSet("abc", selectionClipboard), 1);
  ASSERT_TRUE(sendRequestsForVanishedWindows("CLIPBOARD"));
  EXPECT_EQ(xclipOutput("STRING"), "abc");
  EXPECT_EQ(clipboardServersRunning(), 1);
}

TEST_F(ClipboardBridge, AnswersRequestsThatNameNoProperty) {
  ASSERT_EQ(x11ClipboardSet("old style", selectionClipboard), 1);
  EXPECT_EQ(pasteWithoutProperty("CLIPBOARD"), "old style");
}

TEST_F(ClipboardBridge, PastesItsOwnOffersPerSelection) {
  ASSERT_EQ(x11ClipboardSet("p\x82", selectionPrimary), 1);
  ASSERT_EQ(x11ClipboardSet("s", selectionSecondary), 1);
  ASSERT_EQ(x11ClipboardSet("c", 9), 1); // any other number is CLIPBOARD
  EXPECT_EQ(x11ClipboardSet("", selectionClipboard), 0);
  EXPECT_EQ(x11ClipboardSet(std::string("\0x", 2), selectionClipboard), 0);

  EXPECT_EQ(x11ClipboardGet(selectionPrimary), "p\x82");
  EXPECT_EQ(x11ClipboardGet(selectionSecondary), "s");
  EXPECT_EQ(x11ClipboardGet(selectionClipboard), "c") << "an empty offer replaced the last one";
  EXPECT_EQ(x11ClipboardGet(0), "c");
  EXPECT_EQ(clipboardServersRunning(), 3);
}

TEST_F(ClipboardBridge, ShutdownWithOffersReturnsPromptly) {
  for (bool displayGone : {false, true}) {
    SCOPED_TRACE(displayGone ? "display unreachable" : "display reachable");
    setenv("DISPLAY", server->display().c_str(), 1);
    for (int s = selectionPrimary; s <= selectionClipboard; ++s)
      ASSERT_EQ(x11ClipboardSet("offer", s), 1);
    if (displayGone) {
      setenv("DISPLAY", ":none", 1);
      EXPECT_FALSE(releaseSelections());
    }
    Clock::time_point start = Clock::now();
    x11ClipboardShutdown();
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(clipboardServersRunning(), 0);
    setenv("DISPLAY", server->display().c_str(), 1);
    EXPECT_FALSE(clipboardOwned());
  }
}

TEST_F(ClipboardBridge, ExitWithoutShutdownEndsWithItsOwnStatus) {
  // The default death test style forks: this process has no other thread
  // here, and the child leaves the parent's Xvfb to the parent.
  EXPECT_EXIT(
      {
        if (x11ClipboardSet("abc", selectionClipboard) != 1) std::exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ClipboardBridge, LosingTheServerEndsOnlyTheBridgesConnections) {
  ASSERT_EQ(x11ClipboardSet("abc", selectionClipboard), 1);
  server.reset();
  EXPECT_TRUE(waitUntil([] { return clipboardServersRunning() == 0; }, 2000))
      << "a serving thread outlived its connection";
  // Another run's Xvfb may take over the freed display number at once.
  setenv("DISPLAY", ":none", 1);
  EXPECT_EQ(x11ClipboardGet(selectionClipboard), "");
  EXPECT_EQ(x11ClipboardSet("abc", selectionClipboard), 0) << "no display, yet offered";
  Clock::time_point start = Clock::now();
  x11ClipboardShutdown();
  EXPECT_LT(secondsSince(start), 1.0);
}

// Each window open once put the window's error handler over the bridge's:
// the serving threads then ran it while the main thread reset the window's
// record, and errors of other connections stopped reaching their handler.
TEST_F(ClipboardBridge, WindowReopensKeepOneHandlerChain) {
  ASSERT_EQ(x11ClipboardSet("abc", selectionClipboard), 1);
  usePlatform(x11Backend());
  for (int i = 0; i < 3; ++i) {
    std::string error;
    ASSERT_TRUE(openWindow("Handler Test", error)) << error;
    ASSERT_TRUE(sendRequestsForVanishedWindows("CLIPBOARD")); // errors on a serving thread
    closeWindow();
  }
  EXPECT_EQ(xclipOutput("STRING"), "abc");

  // An error on a connection of no one's goes down the chain to the fixture.
  Display* other = XOpenDisplay(server->display().c_str());
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, XAllocID(other)); // an id never created: BadWindow
  XSync(other, False);
  XCloseDisplay(other);
  EXPECT_EQ(escapedXErrors(), errorsBefore + 1);
  errorsBefore = escapedXErrors(); // that one was the test's own
}

}  // namespace
