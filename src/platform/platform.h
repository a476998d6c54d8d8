// The window, its two pages, 8x8 text, the keyboard and the clock: everything
// the game needs of the machine. Three backends sit behind its table, each in
// a folder below this one: x11/, web/ (the browser) and headless/.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;
constexpr int screenDepth = 32;
constexpr int textColumns = 128;
constexpr int textRows = 96;

// PC set-1 scan codes of the keys the game polls or posts.
enum ScanCode : int {
  KeyEscape = 1, Key1 = 2, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9,
  KeyBackspace = 14, KeyTab = 15, KeyW = 17, KeyT = 20, KeyP = 25, KeyEnter = 28,
  KeyCtrl = 29, KeyA = 30, KeyS = 31, KeyD = 32, KeyK = 37, KeyLeftShift = 42,
  KeyX = 45, KeyC = 46, KeyV = 47, KeyB = 48, KeyN = 49, KeyM = 50,
  KeyRightShift = 54, KeySpace = 57, KeyF1 = 59, KeyF3 = 61, KeyF10 = 68,
  KeyUp = 72, KeyLeft = 75, KeyRight = 77, KeyDown = 80,
  KeyWindowClose = 107, // posted, never held: the window manager's close
};

// The two-character key-buffer form of an extended key: 255, scan code.
std::string extendedKey(int scanCode);

// What a whole 8 x 8 cell was drawn with, when that draw alone gave all of
// its content since it was blank; codes 0 when anything else went into it.
struct CellKey {
  uint64_t colours = 0;
  uint32_t codes = 0; // kind << 16 | lower code << 8 | upper code
  bool operator==(const CellKey&) const = default;
};

// One 1024 x 768 page of 0xAARRGGBB pixels, row by row from the top.
// The masks hold a bit per 8 x 8 cell (column c in word c / 64 of its row).
struct Page {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(screenWidth * screenHeight, 0xFF000000u);
  // Cells written since the last clear. Everything else on the page is black
  // once its stale cells are blanked.
  uint64_t drawn[textRows][2] = {};
  // Cells a clear left holding their old content: a draw that would give a
  // cell the same content again keeps it as it stands, and the rest are
  // blanked before anyone reads the page (settlePage).
  uint64_t stale[textRows][2] = {};
  // Cells whose pixels were written since the page was last shown: the only
  // ones that can differ from what was shown, so a present may copy just these.
  uint64_t changed[textRows][2] = {};
  // Per cell, row by row; a key stands for pixels only while the font does.
  std::vector<CellKey> keys = std::vector<CellKey>(textRows * textColumns);
};

struct PlatformBackend {
  const char* name;
  bool (*open)(const std::string& title, std::string& error);
  void (*setTitle)(const std::string& title);
  void (*present)(const Page& page); // show a page in the window
  void (*pollEvents)();              // feed keys and held state
  void (*close)();
  double (*clock)();                 // program clock, seconds
  void (*sleep)(int milliseconds);
  // Clipboard (platform/clipboard.h)
  std::string (*clipboardGet)(int selection);
  int (*clipboardSet)(const std::string& text, int selection);
  void (*clipboardShutdown)();
  // A paste in the background (PasteResult as int); without them a paste is
  // clipboardGet, answered at once.
  bool (*pasteStart)(int selection) = nullptr;
  int (*pasteTake)(std::string& text) = nullptr;
};

// Main thread only: every platform call but monotonicWallClock is made from
// it. Backends that run threads of their own (the X selections) keep what
// those threads share in their own records.
struct Platform {
  const PlatformBackend* backend = nullptr;
  bool open = false;
  std::string title;

  // Pages
  Page pages[2];
  int workPage = 0;    // drawn on
  int visiblePage = 1; // shown

  // Text
  uint8_t font[256][8] = {}; // row bits, most significant bit leftmost
  bool fontLoaded = false;
  int cursorRow = 1;         // 1..textRows, may run past the bottom
  int cursorColumn = 1;      // 1..textColumns
  uint32_t textColour = 0xFFFFFFFF;

  // Keyboard
  bool held[256] = {};
  bool pressedSinceRead[256] = {}; // a press the next frame read has not seen
  std::deque<std::string> keyBuffer;
  bool keyPosted = false; // set by every post, cleared by every take
  bool closeRequested = false; // the close key was posted; never cleared

  // Display, read when the window opens
  struct DisplayOptions {
    int scale = 0;              // 1..8; 0 takes the largest up to 4 the work area fits
    bool fullscreen = false;    // start in fullscreen
    bool clientScaling = false; // enlarge on the client even where the server could
    bool wholePixels = false;   // fullscreen keeps whole scales instead of filling the screen
    std::string notice;         // set on open: one line for the player (a scale that was cut)
  } display;

  // Headless clock and clipboard
  double fakeNow = 1.0e9;
  std::string clipboardText[4]; // [selection]: code page 437
  // A paste of a backend without its own pasteStart: answered at once.
  bool pasteReady = false;
  std::string pasteText;

  // Run by a backend that must end the process at once (its display is
  // lost), on the thread that ends it: the game's last work, bounded in time.
  void (*beforeAbruptExit)() = nullptr;
};

extern Platform platform;

// The program's start-up (or a test) picks the backend; until then no window
// opens, the clock is the monotonic wall clock and the clipboard is empty.
void usePlatform(const PlatformBackend& backend); // resets all state

// Window and pages
bool openWindow(const std::string& title, std::string& error);
void setWindowTitle(const std::string& title);
void closeWindow();
void selectPages(int work, int visible); // presents `visible`, polls events
void clearPage();                        // black; cursor to row 1, column 1
// The work page for writing by hand; its every cell counts as written.
Page& drawingPage();
// Blanks the cells the last clear left stale: the page as a full clear plus
// the drawing since would have left it. Presenting a page settles it.
void settlePage(Page& page);
void pauseMs(int milliseconds);
double programClock();
// Seconds from a monotonic clock, offset to read the wall clock at the first
// call: setting the system time back holds no timer.
double monotonicWallClock();

struct ScreenInfo {
  int width, height, depth;
  bool open;
};
ScreenInfo describeScreen();
uint32_t paletteColour(int index); // for screens of 8 bits or fewer

// Drawing on the work page; every operation clips to the page.
void drawText(long long x, long long y, std::string_view text, uint32_t colour);
void drawText(long long x, long long y, std::string_view text); // text colour
// Both layers of a view cell: `ground`, then `top` over it, each in its
// colour and leaving the pixels outside its glyph; code 0 leaves a layer out.
void drawCellLayers(long long x, long long y, uint8_t ground, uint32_t groundColour, uint8_t top,
                    uint32_t topColour);
void fillBox(long long x1, long long y1, long long x2, long long y2, uint32_t colour);
uint32_t readPixel(int x, int y); // 0 outside the page

// Text cursor: opaque cells on the 128 x 96 grid. A tab moves to the next
// column 8k + 1; running past column 128 continues on the next row.
void moveCursor(int row, int column);
int cursorRow();
int cursorColumn();
void setTextColour(uint32_t colour);
uint32_t textColour();
void printText(std::string_view text, bool endLine);
void printNumber(long long value, bool endLine); // a space for the sign if >= 0

// The keyboard as one frame reads it: the keys held at the frame's poll and
// the key taken from the buffer. The frame cycle takes one a frame and hands
// it down; tests build their own.
struct FrameInput {
  std::bitset<256> heldKeys;
  std::string key; // "" when none waited
  bool keyPosted = false; // a key came (or a chord was pressed) since the last read

  bool held(int scanCode) const {
    return scanCode >= 0 && scanCode < 256 && heldKeys[size_t(scanCode)];
  }
};

inline FrameInput frameInput(std::initializer_list<int> held, std::string key = {}) {
  FrameInput input;
  for (int k : held)
    if (k >= 0 && k < 256) input.heldKeys.set(size_t(k));
  input.key = std::move(key);
  return input;
}

// Keyboard
// The held keys as the last poll left them, and the next key of the buffer;
// the key-posted flag is cleared whether or not a key was waiting.
FrameInput takeFrameInput();
bool keyHeld(int scanCode);
std::string nextKey(); // empty when none waits
void postKey(std::string key);
void setKeyHeld(int scanCode, bool down);
void releaseAllKeys();
bool takeKeyPosted(); // reads and clears the key-posted flag
// A key that puts nothing into the buffer (one pressed with Ctrl held) still
// cuts short a shortcut's pause, once the frame that polls it has passed.
void markKeyPosted();
// Whether the close key (the close request, a destroyed window) was ever
// posted: a full buffer or a screen that eats keys must not lose it.
bool windowCloseRequested();

// SIGINT, SIGTERM and SIGHUP ask the game to end the way Escape does: the
// handler only sets a flag that the frame cycle and the title screen read.
// A second one of the same signal ends the process at once; one ignored
// when the game starts (SIGHUP under nohup) stays ignored.
void catchEndSignals();
bool endSignalled();

// Font: the 256 code page 437 glyphs compiled into the program.
void loadConsoleFont();
