// Every key and chord the help screens list, plus the fullscreen keys, sent
// as real key events into the running game: each row presses its key at
// holds of 40, 120 and 400 ms (chords with the modifier let go before and
// after the key) and checks, on the window, the files or the clipboard, the
// one effect the help promises, exactly once. The rows run in groups, one
// game a group, so that ctest can spread the groups over the cores.
// Labels: slow
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "x11/peer_programs.h"
#include "x11/screen_reading.h"
#include "x11/xvfb.h"

// After gtest, whose names Xlib's macros (None, Bool) would clobber.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Pixels = std::vector<uint32_t>;

constexpr int holds[] = {40, 120, 400};
constexpr double pi = 3.141592653589793;

struct Press {
  int holdMs;
  bool modifierUpFirst;
};

struct Cell {
  long x = 0, y = 0;
  bool read = false;
  bool operator==(const Cell& o) const { return read && o.read && x == o.x && y == o.y; }
};

const char home[] = "4194312,4194292";        // the start location
const char systemCell[] = "4194318,4194287";  // a star system in inter-stellar space
const char landing[] = "4194319,4194287#505,558#-1,-1#256,128#64,64";

Cell coordsOf(const Pixels& p) {
  Cell c;
  char tail = 0;
  c.read = std::sscanf(readText(p, 232, 16, 33).c_str(), "Coords: %ld - %ld%c", &c.x, &c.y, &tail) == 2;
  return c;
}

std::string consoleOf(const Pixels& p) { return readText(p, 224, 752, 100); }

int messagesEqual(const Pixels& p, const std::string& text) {
  int n = 0;
  for (int i = 0; i < 10; ++i) n += readText(p, 224, 656 + 8 * i, 70) == text;
  return n;
}

bool helpShown(const Pixels& p) {
  return readText(p, 0, 8, 40).find("Help Screen") != std::string::npos;
}

// The view cell holding the most pixels of exactly `rgb`, as an offset from
// the craft's cell; false when none does.
bool cellOfColour(const Pixels& p, uint32_t rgb, int& dx, int& dy) {
  int best = 0;
  for (int cy = viewTop; cy < viewBottom; cy += 8)
    for (int cx = viewLeft; cx < viewRight; cx += 8) {
      int n = 0;
      for (int i = 0; i < 64; ++i) n += pixelAt(p, cx + i % 8, cy + i / 8) == rgb;
      if (n > best) {
        best = n;
        dx = (cx - 512) / 8;
        dy = (cy - 344) / 8;
      }
    }
  return best > 0;
}

// The heading as the marker ten cells ahead of the craft shows it.
bool markerHeading(const Pixels& p, double& heading) {
  int dx = 0, dy = 0;
  if (!cellOfColour(p, 0x00FF00, dx, dy)) return false;
  heading = std::atan2(-dy, dx);
  if (heading < 0) heading += 2 * pi;
  return true;
}

// View cells that differ between two captures, the craft's cell left out.
int changedCells(const Pixels& a, const Pixels& b, uint32_t onlyRgb = 0) {
  int n = 0;
  for (int cy = viewTop; cy < viewBottom; cy += 8)
    for (int cx = viewLeft; cx < viewRight; cx += 8) {
      if (cx == 512 && cy == 344) continue;
      bool differs = false;
      for (int i = 0; i < 64 && !differs; ++i) {
        uint32_t q = pixelAt(b, cx + i % 8, cy + i / 8);
        differs = pixelAt(a, cx + i % 8, cy + i / 8) != q && (onlyRgb == 0 || q == onlyRgb);
      }
      n += differs;
    }
  return n;
}

int cellsWithColour(const Pixels& p, uint32_t rgb) {
  int n = 0;
  for (int cy = viewTop; cy < viewBottom; cy += 8)
    for (int cx = viewLeft; cx < viewRight; cx += 8) {
      bool has = false;
      for (int i = 0; i < 64 && !has; ++i) has = pixelAt(p, cx + i % 8, cy + i / 8) == rgb;
      n += has;
    }
  return n;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string clipboardText() {
  ProgramRun run = runProgram({"xclip", "-o", "-selection", "clipboard"}, 5000);
  return run.finished && run.exitStatus == 0 ? run.output : std::string();
}

// One game on an Xvfb of its own, with what the rows need to look at it.
struct Session {
  explicit Session(const std::vector<std::string>& bookmarkEntries) {
    std::string error;
    fontLoaded = loadGameFont(error);
    if (!server.available() || !server.started()) return;
    setenv("DISPLAY", server.display().c_str(), 1);
    game = std::make_unique<GameProcess>(server.display(), std::vector<std::string>{"--max-fps", "120"});
    if (!gameWindowShown(*game)) return;
    writeBookmarks(*game, bookmarkEntries);
    if (!game->passTitle()) return;
    sleepSeconds(1.2); // nothing moves in the first second
    ready = waitFor([](const Pixels& p) { return coordsOf(p).read; }, 10);
  }
  ~Session() {
    if (watcher) XCloseDisplay(watcher);
    if (xclip > 0) endProgram(xclip);
  }

  // A capture lost under load is taken again: a blank one would pass any
  // wait for something to go away. Fullscreen gives a blank at once.
  Pixels shot() {
    auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      int w = 0, h = 0;
      Pixels p = game->capture(&w, &h);
      if (!p.empty() || Clock::now() >= deadline) {
        if (w != 1024 || h != 768 || p.size() != 1024u * 768u) p.assign(1024u * 768u, 0);
        return p;
      }
      sleepSeconds(0.02);
    }
  }
  // Captures until `done` holds or the time is up; the last capture stays.
  bool waitFor(const std::function<bool(const Pixels&)>& done, double seconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    for (;;) {
      last = shot();
      if (done(last)) return true;
      if (Clock::now() >= deadline) return false;
      sleepSeconds(0.02);
    }
  }
  Cell coords() { return coordsOf(last = shot()); }
  bool waitAt(const Cell& cell, double seconds = 10) {
    return waitFor([&](const Pixels& p) { return coordsOf(p) == cell; }, seconds);
  }
  // Waits out the action timer an earlier action restarted.
  void timerReady() { sleepSeconds(0.6); }
  bool tap(const std::string& key) { return game->hold({key}, 60); }
  bool recall(const std::string& digit, const Cell& at) {
    timerReady();
    bool there = tap(digit) && waitAt(at);
    timerReady();
    return there;
  }
  std::string file(const std::string& name) { return readWhole(game->workDir() + "/" + name); }

  // Changes of the CLIPBOARD owner seen since the last call.
  int clipboardTakeovers() {
    if (!watcher) {
      watcher = XOpenDisplay(server.display().c_str());
      if (!watcher) return -1;
      XFixesSelectSelectionInput(watcher, DefaultRootWindow(watcher),
                                 XInternAtom(watcher, "CLIPBOARD", False),
                                 XFixesSetSelectionOwnerNotifyMask);
      XSync(watcher, False);
    }
    int base = 0, errorBase = 0;
    if (!XFixesQueryExtension(watcher, &base, &errorBase)) return -1;
    XSync(watcher, False);
    int n = 0;
    while (XPending(watcher)) {
      XEvent event;
      XNextEvent(watcher, &event);
      n += event.type == base + XFixesSelectionNotify;
    }
    return n;
  }

  XvfbServer server;
  std::unique_ptr<GameProcess> game;
  bool fontLoaded = false, ready = false;
  Pixels last;
  Display* watcher = nullptr;
  pid_t xclip = -1;
  // What the rows have left behind
  bool autoBrake = false, fullscreen = false, buildMode = false;
  double rateBefore = 0;
  std::string pasteSource;
  size_t counted = 0; // log lines or screenshot files before the press
};

// Where a row's press starts from, and what the press must have done.
struct KeyRow {
  const char* keys; // xdotool keysyms joined by '+'
  const char* group;
  void (*setUp)(Session&);
  void (*check)(Session&, const Press&, const Pixels& before);
};

// Cells per second over `seconds`, from two readouts.
double rate(Session& s, double seconds) {
  Cell a = s.coords();
  auto t0 = Clock::now();
  sleepSeconds(seconds);
  Cell b = s.coords();
  double t = std::chrono::duration<double>(Clock::now() - t0).count();
  return std::hypot(double(b.x - a.x), double(b.y - a.y)) / t;
}

bool stoppedFor(Session& s, double seconds) {
  Cell a = s.coords();
  sleepSeconds(seconds);
  return s.coords() == a;
}

// Flight --------------------------------------------------------------------

void goHome(Session& s) { EXPECT_TRUE(s.recall("9", {4194312, 4194292, true})) << "bookmark 9"; }

// At rest, thrusters offline, facing north.
void faceNorth(Session& s) {
  goHome(s);
  s.game->hold({"Up"}, 40);
  sleepSeconds(0.2);
}

// An arrow trims at 15 cells a second while it is held and stops on release;
// without Shift the craft turns to face the arrow, with Shift it keeps its heading.
void checkTrim(Session& s, const Press& press, const Pixels& before, int dx, int dy, bool shift) {
  sleepSeconds(0.3);
  Pixels after = s.shot();
  Cell a = coordsOf(before), b = coordsOf(after);
  ASSERT_TRUE(a.read && b.read);
  long along = (b.x - a.x) * dx + (b.y - a.y) * dy, across = (b.x - a.x) * dy + (b.y - a.y) * dx;
  // A wall may stop a walker; nothing stops a trim in space.
  const long least = showsCraft(before, '@') ? 0 : std::lround(15 * press.holdMs / 1000.0 * 0.5 - 1.5);
  EXPECT_GE(along, std::max(0L, least));
  EXPECT_LE(along, std::lround(15 * press.holdMs / 1000.0 * 1.6 + 1.5));
  EXPECT_EQ(across, 0);
  double was = 0, now = 0;
  ASSERT_TRUE(markerHeading(before, was) && markerHeading(after, now));
  double facing = std::atan2(-dy, dx);
  if (facing < 0) facing += 2 * pi;
  EXPECT_NEAR(now, shift ? was : facing, 1e-9);
  EXPECT_TRUE(stoppedFor(s, 0.3));
}

template <int dx, int dy, bool shift>
void trim(Session& s, const Press& p, const Pixels& before) {
  checkTrim(s, p, before, dx, dy, shift);
}

// W sets off at 15 cells a second and, held, adds 20 for each second; with
// nothing braking the craft keeps that speed.
void checkEngage(Session& s, const Press& press, const Pixels&) {
  sleepSeconds(0.1);
  const double gain = 20 * press.holdMs / 1000.0, now = rate(s, 0.8);
  EXPECT_GE(now, 15 + 0.3 * gain - 1.5);
  EXPECT_LE(now, 15 + 1.7 * gain + 1.5);
}

// At rest, with the brake the F3 row may have left on turned off.
void atRestFreeRunning(Session& s) {
  goHome(s);
  if (s.autoBrake) {
    s.tap("F3");
    s.autoBrake = false;
    s.timerReady();
  }
}

void engageSlowly(Session& s) {
  atRestFreeRunning(s);
  s.game->hold({"w"}, 50);
  sleepSeconds(0.3);
  s.rateBefore = rate(s, 0.8);
}

// S takes 20 cells a second off for every second it is held.
void checkBrake(Session& s, const Press& press, const Pixels&) {
  sleepSeconds(0.1);
  double after = rate(s, 0.8), drop = s.rateBefore - after, expected = 20 * press.holdMs / 1000.0;
  EXPECT_GT(after, 2) << "a short S does not stop the craft";
  EXPECT_GE(drop, 0.3 * expected - 1.5) << "from " << s.rateBefore << " to " << after;
  EXPECT_LE(drop, 1.7 * expected + 1.5) << "from " << s.rateBefore << " to " << after;
  // Held on, S stops the craft and the main thrusters go off: only then do
  // the arrows trim.
  s.game->hold({"s"}, 1500);
  EXPECT_TRUE(stoppedFor(s, 0.3));
  Cell at = s.coords();
  s.game->hold({"Right"}, 400);
  sleepSeconds(0.2);
  EXPECT_GE(s.coords().x - at.x, 2) << "the thrusters stayed on";
}

// Space in flight brakes by 80 cells a second for every second held: a short
// press only slows the craft down (the manual once called it a dead stop).
void checkSpaceBrake(Session& s, const Press& press, const Pixels&) {
  sleepSeconds(0.1);
  const double expected = 80 * press.holdMs / 1000.0;
  if (expected > 1.5 * s.rateBefore) {
    // Long enough to stop, at rest the held Space may go down a level: the
    // next row's set-up goes home first.
    EXPECT_TRUE(stoppedFor(s, 0.4)) << "from " << s.rateBefore;
    return;
  }
  double after = rate(s, 0.8), drop = s.rateBefore - after;
  EXPECT_GT(after, 1) << "a short Space does not stop the craft";
  EXPECT_GE(drop, 0.3 * expected - 1.5) << "from " << s.rateBefore << " to " << after;
  EXPECT_LE(drop, 1.7 * expected + 1.5) << "from " << s.rateBefore << " to " << after;
}

// A turns by pi a second, D the other way; a heading less than 0.2 past a
// multiple of 45 degrees falls back onto it once the key is let go.
void checkTurn(Session& s, const Press& press, const Pixels&, double sign) {
  sleepSeconds(0.1);
  double heading = 0;
  ASSERT_TRUE(markerHeading(s.shot(), heading));
  double turn = pi * press.holdMs / 1000.0, expected = turn < 0.2 ? 0 : sign * turn;
  EXPECT_NEAR(heading - pi / 2, expected, 0.4 * turn + 0.15);
}
void turnLeft(Session& s, const Press& p, const Pixels& b) { checkTurn(s, p, b, 1); }
void turnRight(Session& s, const Press& p, const Pixels& b) { checkTurn(s, p, b, -1); }

// F3 toggles the brake that slows a craft whose W is let go as S does: 15
// cells a second go in 0.75 s, over about six cells (one at Space's rate).
void checkAutoBrake(Session& s, const Press&, const Pixels&) {
  s.autoBrake = !s.autoBrake;
  s.timerReady();
  Cell from = s.coords();
  s.game->hold({"w"}, 50);
  sleepSeconds(1.5);
  EXPECT_EQ(stoppedFor(s, 0.4), s.autoBrake) << (s.autoBrake ? "on" : "off");
  if (s.autoBrake) {
    Cell to = s.coords();
    double run = std::hypot(double(to.x - from.x), double(to.y - from.y));
    EXPECT_GE(run, 4);
    EXPECT_LE(run, 11);
  }
  goHome(s);
}

bool inSystem(const Cell& c) { return c.read && c.x < 100000 && c.y < 100000; }

void toSystemCell(Session& s) { ASSERT_TRUE(s.recall("8", {4194318, 4194287, true})); }

// Flying north at 15 cells a second, the brake off.
void flyNorth(Session& s) {
  atRestFreeRunning(s);
  s.game->hold({"Up"}, 40);
  sleepSeconds(0.2);
  s.game->hold({"w"}, 50);
  sleepSeconds(0.2);
}

void intoSystem(Session& s) {
  if (inSystem(s.coords())) return s.timerReady();
  toSystemCell(s);
  s.tap("space");
  ASSERT_TRUE(s.waitFor([](const Pixels& p) { return inSystem(coordsOf(p)); }, 10));
  s.timerReady();
}

// Space at rest goes down one level, once.
void checkDescent(Session& s, const Press&, const Pixels&) {
  ASSERT_TRUE(s.waitFor([](const Pixels& p) { return inSystem(coordsOf(p)); }, 10));
  Cell there = coordsOf(s.last);
  sleepSeconds(0.8);
  EXPECT_EQ(s.coords(), there) << "a second level change";
}

// Ctrl+X goes up one level, once: a second would reach the galaxy map.
void checkAscent(Session& s, const Press&, const Pixels&) {
  EXPECT_TRUE(s.waitAt({4194318, 4194287, true}));
  sleepSeconds(0.8);
  EXPECT_EQ(s.coords(), (Cell{4194318, 4194287, true}));
}

// At rest on the galaxy map, from home one level up.
void onGalaxyMap(Session& s) {
  atRestFreeRunning(s);
  s.timerReady();
  ASSERT_TRUE(s.game->hold({"ctrl", "x"}, 60));
  ASSERT_TRUE(s.waitAt({40, 40, true}));
  s.timerReady();
}

// The galaxy map is no flight level: W leaves the craft where it is. Home
// after, as the rows that go down from a star system cell expect.
void checkNoThrust(Session& s, const Press&, const Pixels&) {
  sleepSeconds(0.1);
  EXPECT_TRUE(stoppedFor(s, 0.8));
  goHome(s);
}

// Action keys -----------------------------------------------------------------

// K bursts a ring five cells east of the craft, gone after its second.
void checkRing(Session& s, const Press&, const Pixels& before) {
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return changedCells(before, p) > 0; }, 2));
  int dx = 0, dy = 0;
  Pixels ring = s.last;
  for (int cy = viewTop; cy < viewBottom; cy += 8)
    for (int cx = viewLeft; cx < viewRight; cx += 8)
      for (int i = 0; i < 64; ++i)
        if (pixelAt(ring, cx + i % 8, cy + i / 8) != pixelAt(before, cx + i % 8, cy + i / 8)) {
          dx = (cx - 512) / 8;
          dy = (cy - 344) / 8;
          EXPECT_LE(std::hypot(dx - 5, dy), 6) << "a burst far from five cells east";
          break;
        }
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return changedCells(before, p) == 0; }, 4))
      << "the ring outlived its second";
  EXPECT_TRUE(stoppedFor(s, 0.3));
  EXPECT_EQ(changedCells(before, s.shot()), 0) << "a ring after the key was let go";
}

// M launches one mover (red) along the heading; it leaves the view in under
// two seconds.
void checkMover(Session& s, const Press&, const Pixels& before) {
  int most = 0;
  auto until = Clock::now() + std::chrono::milliseconds(1200);
  while (Clock::now() < until) most = std::max(most, changedCells(before, s.shot(), 0xFF0000));
  EXPECT_EQ(most, 1) << "movers seen at once";
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return changedCells(before, p, 0xFF0000) == 0; }, 4));
}

size_t shotFiles(Session& s) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = fs::directory_iterator(s.game->workDir() + "/shots", ec); !ec && it != fs::directory_iterator(); ++it)
    n += it->path().extension() == ".png";
  return n;
}

void countShots(Session& s) { s.counted = shotFiles(s); }

void checkScreenshot(Session& s, const Press&, const Pixels&) {
  auto until = Clock::now() + std::chrono::seconds(10);
  while (shotFiles(s) == s.counted && Clock::now() < until) sleepSeconds(0.05);
  sleepSeconds(1.0);
  EXPECT_EQ(shotFiles(s), s.counted + 1);
}

// F1 shows the help until the next key, which does nothing else.
void checkHelp(Session& s, const Press& press, const Pixels&) {
  ASSERT_TRUE(s.waitFor(helpShown, 5));
  sleepSeconds(0.3);
  EXPECT_TRUE(helpShown(s.shot())) << "the help closed by itself";
  ASSERT_TRUE(s.game->hold({"F1"}, press.holdMs));
  EXPECT_TRUE(s.waitFor([](const Pixels& p) { return !helpShown(p); }, 5));
  sleepSeconds(0.3);
  EXPECT_FALSE(helpShown(s.shot())) << "the closing key opened it again";
}

void helpOpen(Session& s) {
  s.tap("F1");
  ASSERT_TRUE(s.waitFor(helpShown, 5));
}

// Escape with the help shown closes the help, and only that.
void checkEscapeClosesHelp(Session& s, const Press&, const Pixels&) {
  EXPECT_TRUE(s.waitFor([](const Pixels& p) { return !helpShown(p); }, 5));
  sleepSeconds(0.5);
  EXPECT_TRUE(s.game->running()) << "Escape ended the game from the help screen";
  EXPECT_FALSE(helpShown(s.shot()));
}

void checkPing(Session& s, const Press&, const Pixels& before) {
  int had = messagesEqual(before, "PING: 0");
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return messagesEqual(p, "PING: 0") > had; }, 5));
  sleepSeconds(0.7);
  EXPECT_EQ(messagesEqual(s.shot(), "PING: 0"), had + 1);
}

bool waitForSize(Session& s, int w, int h) {
  auto until = Clock::now() + std::chrono::seconds(10);
  int ww = 0, wh = 0;
  while (Clock::now() < until) {
    if (s.game->windowSize(ww, wh) && ww == w && wh == h) return true;
    sleepSeconds(0.05);
  }
  return false;
}

// F11 and Alt+Enter toggle fullscreen (the screen is 1280 x 1024), once.
void checkFullscreen(Session& s, const Press&, const Pixels&) {
  s.fullscreen = !s.fullscreen;
  EXPECT_TRUE(s.fullscreen ? waitForSize(s, 1280, 1024) : waitForSize(s, 1024, 768));
  sleepSeconds(0.5);
  int w = 0, h = 0;
  EXPECT_TRUE(s.game->windowSize(w, h));
  EXPECT_EQ(w, s.fullscreen ? 1280 : 1024) << "toggled twice";
  EXPECT_TRUE(s.game->running());
}

// Bookmarks -------------------------------------------------------------------

template <int d>
void recalled(Session& s, const Press&, const Pixels& before) {
  Cell entry{4194300 + d, 4194300 - d, true};
  EXPECT_FALSE(coordsOf(before) == entry);
  EXPECT_TRUE(s.waitAt(entry)) << "bookmark " << d;
  s.timerReady();
}

void countLogLines(Session& s) { s.counted = linesOf(s.file("data/bookmarks.log")).size(); }

template <int d>
void stored(Session& s, const Press&, const Pixels&) {
  auto until = Clock::now() + std::chrono::seconds(5);
  while (linesOf(s.file("data/bookmarks.log")).size() == s.counted && Clock::now() < until)
    sleepSeconds(0.02);
  s.timerReady();
  std::vector<std::string> log = linesOf(s.file("data/bookmarks.log"));
  ASSERT_EQ(log.size(), s.counted + 1) << "stores of one press";
  const std::string tail = std::string(" : ") + home;
  EXPECT_TRUE(log.back().size() > tail.size() &&
              log.back().compare(log.back().size() - tail.size(), tail.size(), tail) == 0)
      << log.back();
  std::vector<std::string> ini = linesOf(s.file("data/bookmarks.ini"));
  ASSERT_EQ(ini.size(), 9u);
  EXPECT_EQ(ini[d - 1], home);
  EXPECT_TRUE(s.game->running()) << "Ctrl+" << d << " ended the game";
}

// Console ---------------------------------------------------------------------

bool consoleOpen(const Pixels& p) { return consoleOf(p).rfind("> ", 0) == 0; }

void openConsole(Session& s) {
  if (consoleOpen(s.shot())) return;
  s.timerReady();
  s.tap("t");
  ASSERT_TRUE(s.waitFor(consoleOpen, 5));
}

// The line of the open console, "> " and "|" taken off.
std::string lineOf(const Pixels& p) {
  std::string shown = consoleOf(p);
  if (!consoleOpen(p) || shown.empty() || shown.back() != '|') return "<closed>";
  return shown.substr(2, shown.size() - 3);
}

void pingTyped(Session& s) {
  openConsole(s);
  for (size_t n = lineOf(s.shot()).size(); n > 0; --n) {
    sleepSeconds(0.6); // the erase repeat's half second, since the last erase too
    s.tap("BackSpace");
    s.waitFor([n](const Pixels& p) { return lineOf(p).size() < n; }, 5);
  }
  ASSERT_EQ(lineOf(s.shot()), "");
  s.game->type("/ping");
  ASSERT_TRUE(s.waitFor([](const Pixels& p) { return lineOf(p) == "/ping"; }, 5));
}

// Enter confirms the line: "/ping" answers once, closes the console and
// empties the line.
void checkEnter(Session& s, const Press&, const Pixels& before) {
  int had = messagesEqual(before, "PING: 0");
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return !consoleOpen(p) && messagesEqual(p, "PING: 0") > had; }, 5));
  sleepSeconds(0.3);
  EXPECT_EQ(messagesEqual(s.shot(), "PING: 0"), had + 1);
}

void closedConsole(Session& s) {
  if (consoleOpen(s.shot())) {
    s.tap("Return");
    ASSERT_TRUE(s.waitFor([](const Pixels& p) { return !consoleOpen(p); }, 5));
  }
  s.timerReady();
}

// T opens the console; its own "t" does not land in the line.
void checkConsoleOpens(Session& s, const Press&, const Pixels&) {
  ASSERT_TRUE(s.waitFor(consoleOpen, 5));
  sleepSeconds(0.3);
  EXPECT_EQ(lineOf(s.shot()), "");
}

void nonEmptyLine(Session& s) {
  openConsole(s);
  if (lineOf(s.shot()).empty()) {
    s.game->type("ab");
    ASSERT_TRUE(s.waitFor([](const Pixels& p) { return lineOf(p) == "ab"; }, 5));
  }
  sleepSeconds(0.6);
}

void checkErase(Session& s, const Press&, const Pixels& before) {
  std::string was = lineOf(before);
  ASSERT_FALSE(was.empty());
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return lineOf(p).size() < was.size(); }, 5));
  sleepSeconds(0.3);
  EXPECT_EQ(lineOf(s.shot()), was.substr(0, was.size() - 1));
}

// xclip offering "XYZ" on CLIPBOARD, as another program that copied it.
void offerClipboard(Session& s) {
  if (clipboardText() == "XYZ") return;
  if (s.xclip > 0) endProgram(s.xclip);
  std::string file = ::testing::TempDir() + "key_table_offer_" + std::to_string(getpid());
  std::ofstream(file, std::ios::binary) << "XYZ";
  s.xclip = startProgram({"xclip", "-quiet", "-i", "-selection", "clipboard"}, file);
  ASSERT_GT(s.xclip, 0);
  auto until = Clock::now() + std::chrono::seconds(5);
  while (clipboardText() != "XYZ" && Clock::now() < until) sleepSeconds(0.02);
  std::remove(file.c_str());
  ASSERT_EQ(clipboardText(), "XYZ") << "xclip never took CLIPBOARD";
}

void pasteReady(Session& s) {
  openConsole(s);
  offerClipboard(s);
  s.pasteSource = clipboardText();
  ASSERT_FALSE(s.pasteSource.empty());
}

// Ctrl+V pastes the clipboard once: the pause after a paste lasts until the
// key is let go.
void checkPaste(Session& s, const Press&, const Pixels& before) {
  std::string want = lineOf(before) + s.pasteSource;
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return lineOf(p) == want; }, 5)) << lineOf(s.last);
  sleepSeconds(0.8);
  EXPECT_EQ(lineOf(s.shot()), want);
}

void copyReady(Session& s) {
  nonEmptyLine(s);
  s.clipboardTakeovers();
}

// Ctrl+C offers the line on CLIPBOARD, taking it over once.
void checkCopy(Session& s, const Press&, const Pixels& before) {
  int takeovers = 0;
  auto until = Clock::now() + std::chrono::seconds(5);
  while ((takeovers += s.clipboardTakeovers()) == 0 && Clock::now() < until) sleepSeconds(0.02);
  sleepSeconds(0.8); // a second offer would follow the half-second pause
  EXPECT_EQ(takeovers + s.clipboardTakeovers(), 1) << "offers of one press";
  EXPECT_EQ(clipboardText(), lineOf(before));
}

// Surface -------------------------------------------------------------------

void onSurface(Session& s) {
  if (!showsCraft(s.shot(), '@')) {
    s.timerReady();
    s.tap("1");
    ASSERT_TRUE(s.waitFor([](const Pixels& p) { return showsCraft(p, '@'); }, 60));
  }
  s.timerReady();
}

void facingNorthOnSurface(Session& s) {
  onSurface(s);
  s.game->hold({"Up"}, 40);
  sleepSeconds(0.2);
}

// B toggles build mode, where the arrows trim at 3 cells a second, not 15.
void checkBuildMode(Session& s, const Press&, const Pixels&) {
  s.buildMode = !s.buildMode;
  s.timerReady();
  Cell a = s.coords();
  s.game->hold({"Up"}, 500);
  sleepSeconds(0.2);
  Cell b = s.coords();
  s.game->hold({"Down"}, 500);
  long moved = a.y - b.y;
  if (s.buildMode) EXPECT_LE(moved, 3) << "moved " << moved;
  else EXPECT_GE(moved, 4) << "moved " << moved;
}

// N and B together scatter a hundred walls over the area (a third of it is
// in view), and B toggles build mode as it always does.
void checkWalls(Session& s, const Press&, const Pixels& before) {
  s.buildMode = !s.buildMode;
  EXPECT_TRUE(s.waitFor([&](const Pixels& p) { return cellsWithColour(p, 0x808080) > cellsWithColour(before, 0x808080); }, 5));
  sleepSeconds(0.6);
  int added = cellsWithColour(s.shot(), 0x808080) - cellsWithColour(before, 0x808080);
  EXPECT_GE(added, 12);
  EXPECT_LE(added, 60) << "walls of two scatters";
}

// In build mode, facing a neighbour no earlier digit of this visit has
// built on: a solid block takes no other.
template <int d>
void inBuildMode(Session& s) {
  onSurface(s);
  if (!s.buildMode) {
    s.tap("b");
    s.buildMode = true;
    s.timerReady();
  }
  // Two arrows let go one after the other would leave the heading of the
  // later one, so the last two digits step a cell east onto the door first.
  static const char* const turns[] = {"Up", "Right", "Down", "Left", "Up", "Down"};
  if (d == 5) s.game->hold({"Right"}, 400);
  s.game->hold({turns[d - 1]}, 40); // 3 cells a second: the pilot stays in its cell
  s.timerReady();
}

// A digit in build mode writes its block into the cell the pilot faces.
void checkBlock(Session& s, const Press&, const Pixels& before) {
  int dx = 0, dy = 0;
  ASSERT_TRUE(cellOfColour(before, 0x00FF00, dx, dy));
  int fx = 512 + 8 * int(std::lround(dx / 10.0)), fy = 344 + 8 * int(std::lround(dy / 10.0));
  auto facingChanged = [&](const Pixels& p) {
    for (int i = 0; i < 64; ++i)
      if (pixelAt(p, fx + i % 8, fy + i / 8) != pixelAt(before, fx + i % 8, fy + i / 8)) return true;
    return false;
  };
  EXPECT_TRUE(s.waitFor(facingChanged, 5)) << "no block in front of the pilot";
  EXPECT_EQ(coordsOf(s.last), coordsOf(before)) << "the digit went to a bookmark";
  s.timerReady();
}

// Ctrl+X calls the landing craft: up to the planet's map, at the landing
// area's cell, once (a second would go on into orbit).
void checkLiftOff(Session& s, const Press&, const Pixels&) {
  s.buildMode = false;
  const Cell area{256, 128, true};
  EXPECT_TRUE(s.waitAt(area));
  sleepSeconds(0.8);
  EXPECT_EQ(s.coords(), area) << "a second level change";
}

// The table ------------------------------------------------------------------

const KeyRow keyRows[] = {
    // flight help
    {"w", "thrust", atRestFreeRunning, checkEngage},
    {"s", "thrust", engageSlowly, checkBrake},
    {"space", "thrust", engageSlowly, checkSpaceBrake},
    {"a", "flight", faceNorth, turnLeft},
    {"d", "flight", faceNorth, turnRight},
    {"Up", "flight", nullptr, trim<0, -1, false>},
    {"Down", "flight", nullptr, trim<0, 1, false>},
    {"Left", "flight", nullptr, trim<-1, 0, false>},
    {"Right", "flight", nullptr, trim<1, 0, false>},
    {"shift+Up", "flight", faceNorth, trim<0, -1, true>},
    {"shift+Down", "flight", faceNorth, trim<0, 1, true>},
    {"shift+Left", "flight", faceNorth, trim<-1, 0, true>},
    {"shift+Right", "flight", faceNorth, trim<1, 0, true>},
    {"F3", "thrust", goHome, checkAutoBrake},
    {"a", "thrust", flyNorth, turnLeft},
    {"d", "thrust", flyNorth, turnRight},
    {"space", "levels", toSystemCell, checkDescent},
    {"ctrl+x", "levels", intoSystem, checkAscent},
    {"w", "levels", onGalaxyMap, checkNoThrust},
    // bookmarks
    {"1", "recall", nullptr, recalled<1>},
    {"2", "recall", nullptr, recalled<2>},
    {"3", "recall", nullptr, recalled<3>},
    {"4", "recall", nullptr, recalled<4>},
    {"5", "recall", nullptr, recalled<5>},
    {"6", "recall", nullptr, recalled<6>},
    {"7", "recall", nullptr, recalled<7>},
    {"8", "recall", nullptr, recalled<8>},
    {"9", "recall", nullptr, recalled<9>},
    {"ctrl+1", "store", countLogLines, stored<1>},
    {"ctrl+2", "store", countLogLines, stored<2>},
    {"ctrl+3", "store", countLogLines, stored<3>},
    {"ctrl+4", "store", countLogLines, stored<4>},
    {"ctrl+5", "store", countLogLines, stored<5>},
    {"ctrl+6", "store", countLogLines, stored<6>},
    {"ctrl+7", "store", countLogLines, stored<7>},
    {"ctrl+8", "store", countLogLines, stored<8>},
    {"ctrl+9", "store", countLogLines, stored<9>},
    // general help, and the window's own keys
    {"k", "general", nullptr, checkRing},
    {"m", "general", faceNorth, checkMover},
    {"F10", "general", countShots, checkScreenshot},
    {"p", "general", nullptr, checkPing},
    {"F1", "general", nullptr, checkHelp},
    {"F11", "general", nullptr, checkFullscreen},
    {"alt+Return", "general", nullptr, checkFullscreen},
    {"Escape", "general", helpOpen, checkEscapeClosesHelp},
    // console help
    {"Return", "console", pingTyped, checkEnter},
    {"t", "console", closedConsole, checkConsoleOpens},
    {"ctrl+v", "console", pasteReady, checkPaste},
    {"ctrl+c", "console", copyReady, checkCopy},
    {"BackSpace", "console", nonEmptyLine, checkErase},
    // surface help and build mode
    {"Right", "surface", onSurface, trim<1, 0, false>},
    {"shift+Right", "surface", facingNorthOnSurface, trim<1, 0, true>},
    {"a", "surface", facingNorthOnSurface, turnLeft},
    {"d", "surface", facingNorthOnSurface, turnRight},
    {"b", "surface", onSurface, checkBuildMode},
    {"1", "surface", inBuildMode<1>, checkBlock},
    {"2", "surface", inBuildMode<2>, checkBlock},
    {"3", "surface", inBuildMode<3>, checkBlock},
    {"4", "surface", inBuildMode<4>, checkBlock},
    {"5", "surface", inBuildMode<5>, checkBlock},
    {"6", "surface", inBuildMode<6>, checkBlock},
    {"n+b", "surface", onSurface, checkWalls},
    {"ctrl+x", "surface", onSurface, checkLiftOff},
};

std::vector<std::string> keysOf(const char* keys) {
  std::vector<std::string> parts;
  std::stringstream in(keys);
  for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
  return parts;
}

// A row's presses: every hold, and with Ctrl or Alt both release orders.
std::vector<Press> pressesOf(const KeyRow& row) {
  std::vector<Press> presses;
  std::string keys = row.keys;
  bool chord = keys.rfind("ctrl+", 0) == 0 || keys.rfind("alt+", 0) == 0;
  for (int h : holds) presses.push_back({h, false});
  if (chord)
    for (int h : holds) presses.push_back({h, true});
  return presses;
}

// Runs the group's rows a press at a time, each row's next press after every
// other row's, so that a row never starts where its own last press left off;
// then ends the game with Escape held for `escapeHoldMs`.
void runGroup(const std::string& group, const std::vector<std::string>& bookmarks,
              int escapeHoldMs, void (*start)(Session&) = nullptr) {
  Session s(bookmarks);
  REQUIRE_XVFB(s.server);
  ASSERT_TRUE(s.fontLoaded);
  ASSERT_TRUE(s.ready) << s.game->standardError();
  if (start) start(s);
  if (::testing::Test::HasFatalFailure()) return;
  for (size_t round = 0; round < 6; ++round)
    for (const KeyRow& row : keyRows) {
      if (row.group != group) continue;
      std::vector<Press> presses = pressesOf(row);
      if (round >= presses.size()) continue;
      const Press& press = presses[round];
      SCOPED_TRACE(std::string(row.keys) + " held " + std::to_string(press.holdMs) + " ms" +
                   (press.modifierUpFirst ? ", modifier let go first" : ""));
      if (row.setUp) row.setUp(s);
      if (::testing::Test::HasFatalFailure()) return;
      Pixels before = s.shot();
      ASSERT_TRUE(s.game->hold(keysOf(row.keys), press.holdMs, press.modifierUpFirst));
      row.check(s, press, before);
      ASSERT_TRUE(s.game->running()) << s.game->standardError();
    }
  SCOPED_TRACE("Escape held " + std::to_string(escapeHoldMs) + " ms");
  ASSERT_TRUE(s.game->hold({"Escape"}, escapeHoldMs));
  EXPECT_EQ(s.game->waitExit(10), 0) << "Escape ends the game";
}

std::vector<std::string> flightBookmarks() {
  return {"", "", "", "", "", "", "", systemCell, home};
}

std::vector<std::string> recallBookmarks() {
  std::vector<std::string> entries;
  for (int d = 1; d <= 9; ++d)
    entries.push_back(std::to_string(4194300 + d) + "," + std::to_string(4194300 - d));
  return entries;
}

} // namespace

TEST(KeyTable, Thrust) { runGroup("thrust", flightBookmarks(), 400); }
TEST(KeyTable, Flight) { runGroup("flight", flightBookmarks(), 40); }
TEST(KeyTable, LevelChanges) { runGroup("levels", flightBookmarks(), 120); }
TEST(KeyTable, BookmarkRecall) { runGroup("recall", recallBookmarks(), 400); }
TEST(KeyTable, BookmarkStore) { runGroup("store", {}, 40); }
TEST(KeyTable, General) { runGroup("general", flightBookmarks(), 120); }
TEST(KeyTable, ChatKeys) { runGroup("console", {}, 400); }
TEST(KeyTable, Surface) { runGroup("surface", {landing}, 40, onSurface); }
