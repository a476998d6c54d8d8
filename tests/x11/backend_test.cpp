// The X11 backend in this process against a private server: what a page
// shows in the window, with and without shared memory, and what real key
// events put into held state and the key buffer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11.h"
#include "x11/xvfb.h"

namespace {

constexpr const char* title = "Backend Test";

// Opens the backend's window on the server; closes it before the server goes.
struct OpenWindow {
  std::string display;
  unsigned long window = 0;
  std::string error;
  explicit OpenWindow(const XvfbServer& server) : display(server.display()) {
    setenv("DISPLAY", display.c_str(), 1);
    usePlatform(x11Backend());
    if (!openWindow(title, error)) return;
    window = findWindowByName(display, title, 10);
    if (!window) error = "the window never showed";
  }
  ~OpenWindow() { closeWindow(); }
  OpenWindow(const OpenWindow&) = delete;
  OpenWindow& operator=(const OpenWindow&) = delete;

  bool xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), {"xdotool", "windowfocus", "--sync", std::to_string(window)});
    return runWithDisplay(display, args, 10000) == 0;
  }
};

// Shows a page with two boxes: page 0 drawn, then made the visible one.
void showBoxes() {
  selectPages(0, 1);
  clearPage();
  fillBox(10, 10, 19, 19, 0xFF123456);
  fillBox(1000, 700, 1023, 767, 0xFFFF8000);
  selectPages(1, 0);
}

bool showsBoxes(const OpenWindow& w) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    nextKey(); // polls events, Expose among them
    int width = 0, height = 0;
    std::vector<uint32_t> p = captureWindow(w.display, w.window, &width, &height);
    if (width == 1024 && height == 768 && p[10 * 1024 + 10] == 0x123456 &&
        p[19 * 1024 + 19] == 0x123456 && p[20 * 1024 + 20] == 0 && p[9 * 1024 + 10] == 0 &&
        p[767 * 1024 + 1023] == 0xFF8000 && p[699 * 1024 + 1000] == 0)
      return true;
    usleep(20000);
  }
  return false;
}

std::vector<std::string> keysWithin(size_t count, int timeoutMs) {
  std::vector<std::string> keys;
  for (int waited = 0; keys.size() < count && waited < timeoutMs; waited += 10) {
    for (std::string k = nextKey(); !k.empty(); k = nextKey()) keys.push_back(k);
    if (keys.size() < count) usleep(10000);
  }
  return keys;
}

bool heldWithin(int scanCode, bool held, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    nextKey();
    if (keyHeld(scanCode) == held) return true;
    usleep(10000);
  }
  return false;
}

} // namespace

// Labels: slow
TEST(X11Backend, ShowsThePageAndRepaintsItWhenExposed) {
  for (bool shm : {true, false}) {
    SCOPED_TRACE(shm ? "MIT-SHM" : "without MIT-SHM");
    XvfbServer server(shm ? std::vector<std::string>{}
                          : std::vector<std::string>{"-extension", "MIT-SHM"});
    REQUIRE_XVFB(server);
    OpenWindow w(server);
    ASSERT_NE(w.window, 0u) << w.error;
    showBoxes();
    EXPECT_TRUE(showsBoxes(w));

    Display* d = XOpenDisplay(w.display.c_str());
    ASSERT_NE(d, nullptr);
    XClearArea(d, w.window, 0, 0, 0, 0, True); // blanks it and sends Expose
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, w.window, &hints, &supplied));
    XCloseDisplay(d);
    EXPECT_TRUE(showsBoxes(w));
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, 1024);
    EXPECT_EQ(hints.max_width, 1024);
    EXPECT_EQ(hints.min_height, 768);
    EXPECT_EQ(hints.max_height, 768);

    // Resized anyway (no window manager here to refuse) to an odd size: the
    // picture stays whole and centred, the margin black.
    d = XOpenDisplay(w.display.c_str());
    ASSERT_NE(d, nullptr);
    XResizeWindow(d, w.window, 1251, 901);
    XSync(d, False);
    XCloseDisplay(d);
    int width = 0, height = 0;
    std::vector<uint32_t> p;
    for (int i = 0; i < 100 && !(width == 1251 && p[76 * 1251 + 148] == 0x123456u); ++i) {
      nextKey();
      usleep(20000);
      p = captureWindow(w.display, w.window, &width, &height);
    }
    ASSERT_EQ(width, 1251);
    const int left = (1251 - 1024) / 2, top = (901 - 768) / 2;
    EXPECT_EQ(p[size_t(top + 10) * 1251 + size_t(left + 10)], 0x123456u);
    EXPECT_EQ(p[size_t(top + 767) * 1251 + size_t(left + 1023)], 0xFF8000u);
    EXPECT_EQ(p[size_t(top + 768) * 1251 + size_t(left + 1023)], 0u);
    EXPECT_EQ(p[size_t(top + 20) * 1251 + size_t(left + 20)], 0u);
    EXPECT_EQ(p[15 * 1251 + 15], 0u) << "nothing left at the top left";
  }
}

TEST(X11Backend, KeysFillTheBufferInCodePage437) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  OpenWindow w(server);
  ASSERT_NE(w.window, 0u) << w.error;
  struct Row {
    const char* keysym;
    std::string key; // empty: the key posts nothing
  } rows[] = {
      {"a", "a"},         {"shift+a", "A"},      {"Return", "\r"},     {"BackSpace", "\b"},
      {"Tab", "\t"},      {"Escape", "\x1b"},   {"eacute", "\x82"},
      // Chords with Ctrl post no character: the lookup would give ESC for
      // Ctrl+3 and Ctrl+[, Enter, Backspace and Tab for Ctrl+M, H and I.
      {"ctrl+c", ""},     {"ctrl+3", ""},       {"ctrl+bracketleft", ""}, {"ctrl+m", ""},
      {"ctrl+h", ""},     {"ctrl+i", ""},       {"ctrl+F1", extendedKey(KeyF1)},
      {"EuroSign", ""},   {"F1", extendedKey(KeyF1)},  {"F3", extendedKey(KeyF3)},
      {"F10", extendedKey(KeyF10)},  {"Up", extendedKey(KeyUp)},  {"Left", extendedKey(KeyLeft)},
      {"Right", extendedKey(KeyRight)}, {"Down", extendedKey(KeyDown)}, {"z", "z"},
  };
  std::vector<std::string> args = {"key", "--delay", "30"};
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    args.push_back(row.keysym);
    if (!row.key.empty()) expected.push_back(row.key);
  }
  // Keys for the two keysyms the server's keymap lacks, set up before any is
  // pressed: a mapping changed while keys are in flight would race.
  Display* d = XOpenDisplay(w.display.c_str());
  ASSERT_NE(d, nullptr);
  int low = 0, high = 0, perCode = 0;
  XDisplayKeycodes(d, &low, &high);
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perCode);
  std::vector<KeySym> extra = {XK_eacute, XK_EuroSign};
  for (int code = high; code >= low && !extra.empty(); --code) {
    bool unused = true;
    for (int i = 0; i < perCode; ++i) unused = unused && map[(code - low) * perCode + i] == NoSymbol;
    if (!unused) continue;
    XChangeKeyboardMapping(d, code, 1, &extra.back(), 1);
    extra.pop_back();
  }
  XFree(map);
  XSync(d, False);
  XCloseDisplay(d);
  ASSERT_TRUE(extra.empty());
  ASSERT_TRUE(w.xdotool(args));
  std::vector<std::string> keys = keysWithin(expected.size(), 5000);
  EXPECT_EQ(keys, expected);
}

TEST(X11Backend, HeldKeysFollowPressReleaseAndFocus) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  OpenWindow w(server);
  ASSERT_NE(w.window, 0u) << w.error;
  struct Row {
    const char* keysym;
    int scanCode;
  } rows[] = {{"a", KeyA},         {"Up", KeyUp},           {"Down", KeyDown},
              {"Control_L", KeyCtrl}, {"Control_R", KeyCtrl}, {"Shift_L", KeyLeftShift},
              {"Shift_R", KeyRightShift}, {"space", KeySpace}, {"F3", KeyF3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keysym);
    ASSERT_TRUE(w.xdotool({"keydown", row.keysym}));
    EXPECT_TRUE(heldWithin(row.scanCode, true, 3000));
    ASSERT_TRUE(w.xdotool({"keyup", row.keysym}));
    EXPECT_TRUE(heldWithin(row.scanCode, false, 3000));
  }

  // A key still down when the window loses the focus is let go.
  ASSERT_TRUE(w.xdotool({"keydown", "a"}));
  ASSERT_TRUE(heldWithin(KeyA, true, 3000));
  Display* d = XOpenDisplay(w.display.c_str());
  ASSERT_NE(d, nullptr);
  XSetInputFocus(d, None, RevertToNone, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_TRUE(heldWithin(KeyA, false, 3000));
  runWithDisplay(w.display, {"xdotool", "keyup", "a"}, 5000);
}

TEST(X11Backend, AHeldKeyRepeatsInTheBufferWhileStayingHeld) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  OpenWindow w(server);
  ASSERT_NE(w.window, 0u) << w.error;
  ASSERT_TRUE(w.xdotool({"keydown", "x"}));
  // Server repeat starts after 660 ms by default; look for three presses.
  std::vector<std::string> keys = keysWithin(3, 3000);
  bool held = keyHeld(KeyX);
  ASSERT_TRUE(w.xdotool({"keyup", "x"}));
  EXPECT_EQ(keys, std::vector<std::string>(3, "x"));
  EXPECT_TRUE(held);
}

TEST(X11Backend, TheCloseRequestPostsTheWindowCloseKey) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  OpenWindow w(server);
  ASSERT_NE(w.window, 0u) << w.error;
  Display* d = XOpenDisplay(w.display.c_str());
  ASSERT_NE(d, nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w.window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, w.window, False, NoEventMask, &event);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_EQ(keysWithin(1, 3000), std::vector<std::string>{extendedKey(KeyWindowClose)});
  EXPECT_FALSE(keyHeld(KeyWindowClose));
}

// The console's shortcut pause ends on the chord's own repeat, so a chord
// that posts no character must still raise the flag.
TEST(X11Backend, ACtrlChordRaisesTheKeyPostedFlagOnly) {
  XvfbServer server;
  REQUIRE_XVFB(server);
  OpenWindow w(server);
  ASSERT_NE(w.window, 0u) << w.error;
  nextKey();
  takeKeyPosted();
  ASSERT_TRUE(w.xdotool({"key", "ctrl+3"}));
  bool posted = false;
  for (int waited = 0; waited < 3000 && !posted; waited += 10, usleep(10000))
    posted = takeKeyPosted();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(platform.keyBuffer.empty());
}
