// Backend-independent half of the platform: pages, clipped drawing, the text
// cursor, the key buffer and held state.
#include "app/platform/platform.h"

#include <algorithm>
#include <ctime>

// Keeps the whole screen and input state in one global record and draws into it in memory, so
// drawing and cursor calls work without an open window. Drawing goes to the work page, and
// selectPages hands the visible page to the backend. postKey and setKeyHeld put input in; nextKey,
// takeKeyPosted and keyHeld read it back. usePlatform discards all of this state, so it belongs
// before openWindow and before anything that must last.
Platform platform;

std::string extendedKey(int scanCode) {
  std::string key(2, '\xff');
  key[1] = static_cast<char>(scanCode & 0xFF);
  return key;
}

// The old window is closed first because the reset wipes the pointer to the backend that owns it.
// Only the new backend's address is kept, so the object must outlive its use here.
void usePlatform(const PlatformBackend& backend) {
  if (platform.open) closeWindow();
  platform = Platform();
  platform.backend = &backend;
}

// The font is loaded before the window opens, so a font failure leaves no window behind. The open
// flag is set only once the backend has succeeded.
bool openWindow(const std::string& title, std::string& error) {
  if (!platform.backend) usePlatform(headlessBackend());
  if (!platform.fontLoaded && !loadConsoleFont(error)) return false;
  if (!platform.backend->open(title, error)) return false;
  platform.open = true;
  platform.title = title;
  return true;
}

void setWindowTitle(const std::string& title) {
  platform.title = title;
  if (platform.open) platform.backend->setTitle(title);
}

void closeWindow() {
  if (!platform.open) return;
  platform.backend->close();
  platform.open = false;
}

void selectPages(int work, int visible) {
  // Masking keeps the index at 0 or 1, so page 2 means page 0.
  platform.workPage = work & 1;
  platform.visiblePage = visible & 1;
  if (!platform.open) return;
  // Nothing drawn becomes visible until this call, even when the visible page stays the same.
  platform.backend->present(platform.pages[platform.visiblePage]);
  platform.backend->pollEvents();
}

// The reference follows workPage, so fetch it again after selectPages.
Page& drawingPage() { return platform.pages[platform.workPage]; }

void clearPage() {
  std::fill(drawingPage().pixels.begin(), drawingPage().pixels.end(), 0xFF000000u);
  platform.cursorRow = 1;
  platform.cursorColumn = 1;
}

void pauseMs(int milliseconds) {
  if (platform.backend) platform.backend->sleep(milliseconds);
}

double programClock() {
  if (!platform.backend) usePlatform(headlessBackend());
  return platform.backend->clock();
}

double monotonicWallClock() {
  auto seconds = [](clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec / 1000) * 1e-6;
  };
  // The offset is taken once, on the first call. Later results start near wall time but advance
  // with the monotonic clock, so setting the system clock cannot make them jump.
  static const double offset = seconds(CLOCK_REALTIME) - seconds(CLOCK_MONOTONIC);
  return seconds(CLOCK_MONOTONIC) + offset;
}

ScreenInfo describeScreen() {
  return {screenWidth, screenHeight, screenDepth, platform.open};
}

uint32_t paletteColour(int index) {
  // Only consulted for palette screens, which this platform never opens.
  uint32_t v = static_cast<uint32_t>(index & 0xFF);
  // Repeats the index in all three colour bytes as an opaque grey: 0x80 gives 0xFF808080.
  return 0xFF000000u | v << 16 | v << 8 | v;
}

// Drawing ------------------------------------------------------------------

static void drawCell(long long x, long long y, uint8_t code, uint32_t colour, bool opaque,
                     uint32_t background) {
  // A cell is 8 pixels wide, so x = -7 still shows its last column and x = -8 shows nothing.
  // Rejecting far coordinates here also keeps the offsets below from overflowing.
  if (x <= -8 || y <= -8 || x >= screenWidth || y >= screenHeight) return;
  uint32_t* pixels = drawingPage().pixels.data();
  const uint8_t* rows = platform.font[code];
  if (x >= 0 && y >= 0 && x <= screenWidth - 8 && y <= screenHeight - 8) {
    // Whole cell on the page: the common case, without per-pixel clipping.
    uint32_t* line = pixels + y * screenWidth + x;
    for (int r = 0; r < 8; ++r, line += screenWidth) {
      unsigned bits = rows[r];
      if (opaque) {
        for (int c = 0; c < 8; ++c) line[c] = (bits & (0x80u >> c)) ? colour : background;
      } else {
        // Visits only the lit pixels by clearing the lowest set bit each round. The leftmost pixel
        // is bit 7, hence 7 minus the bit number: 0x81 lights column 7, then column 0.
        for (; bits; bits &= bits - 1) line[7 - __builtin_ctz(bits)] = colour;
      }
    }
    return;
  }
  for (int r = 0; r < 8; ++r) {
    long long py = y + r;
    if (py < 0 || py >= screenHeight) continue;
    uint32_t* line = pixels + py * screenWidth;
    for (int c = 0; c < 8; ++c) {
      long long px = x + c;
      if (px < 0 || px >= screenWidth) continue;
      if (rows[r] & (0x80 >> c)) line[px] = colour;
      else if (opaque) line[px] = background;
    }
  }
}

void drawText(long long x, long long y, std::string_view text, uint32_t colour) {
  if (y <= -8 || y >= screenHeight) return;
  for (size_t i = 0; i < text.size(); ++i) {
    long long cx = x + 8LL * static_cast<long long>(i);
    // Later characters lie further right, so the loop can stop; those left of the page are passed
    // over by drawCell instead.
    if (cx >= screenWidth) break;
    drawCell(cx, y, static_cast<uint8_t>(text[i]), colour, false, 0);
  }
}

void drawText(long long x, long long y, std::string_view text) {
  drawText(x, y, text, platform.textColour);
}

void fillBox(long long x1, long long y1, long long x2, long long y2, uint32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Both corners belong to the box. For one wholly off the page the clamped ends cross, as x from
  // -20 to -5 becomes 0 to -5, and the loops do not run.
  x1 = std::max(x1, 0LL);
  y1 = std::max(y1, 0LL);
  x2 = std::min(x2, static_cast<long long>(screenWidth - 1));
  y2 = std::min(y2, static_cast<long long>(screenHeight - 1));
  uint32_t* pixels = drawingPage().pixels.data();
  for (long long y = y1; y <= y2; ++y)
    for (long long x = x1; x <= x2; ++x) pixels[y * screenWidth + x] = colour;
}

void lockScreen() { ++platform.lockDepth; }
void unlockScreen() {
  // An unmatched unlock leaves the depth at zero, so the next lock still counts as the first.
  if (platform.lockDepth > 0) --platform.lockDepth;
}

uint32_t readPixel(int x, int y) {
  // Off the page the result is 0, which differs from the opaque black 0xFF000000 of a cleared
  // page.
  if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) return 0;
  return drawingPage().pixels[static_cast<size_t>(y) * screenWidth + x];
}

// Text cursor --------------------------------------------------------------

void moveCursor(int row, int column) {
  platform.cursorRow = row;
  platform.cursorColumn = std::clamp(column, 1, textColumns + 1);
}
int cursorRow() { return platform.cursorRow; }
int cursorColumn() { return platform.cursorColumn; }
void setTextColour(uint32_t colour) { platform.textColour = colour; }
uint32_t textColour() { return platform.textColour; }

static void newLine() {
  platform.cursorColumn = 1;
  // There is no scrolling: rows below the page are clipped by drawCell. The cap of 2^20 keeps
  // endless output from overflowing the row.
  if (platform.cursorRow < 1 << 20) ++platform.cursorRow;
}

// The cursor may stand one past the last column; the next character, not the
// one that filled the row, moves it to the next row, so a full row of text
// followed by a line end takes one row, not two.
void printText(std::string_view text, bool endLine) {
  for (char ch : text) {
    if (platform.cursorColumn > textColumns) newLine();
    if (ch == '\t') {
      // Moves to the next column of the form 8k + 1 without painting the cells between: columns 1
      // to 8 go to 9, and column 9 goes to 17.
      platform.cursorColumn = (platform.cursorColumn - 1) / 8 * 8 + 9;
      continue;
    }
    long long x = 8LL * (platform.cursorColumn - 1);
    long long y = 8LL * (static_cast<long long>(platform.cursorRow) - 1);
    drawCell(x, y, static_cast<uint8_t>(ch), platform.textColour, true, 0xFF000000u);
    ++platform.cursorColumn;
  }
  if (endLine) newLine();
}

void printNumber(long long value, bool endLine) {
  // A space stands where a minus sign would, so 5 prints as " 5" and -5 as "-5".
  std::string text = value < 0 ? "" : " ";
  text += std::to_string(value);
  printText(text, endLine);
}

// Keyboard -----------------------------------------------------------------

bool keyHeld(int scanCode) {
  return scanCode >= 0 && scanCode < 256 && platform.held[scanCode];
}

std::string nextKey() {
  if (platform.open) platform.backend->pollEvents();
  if (platform.keyBuffer.empty()) return {};
  std::string key = std::move(platform.keyBuffer.front());
  platform.keyBuffer.pop_front();
  // Taking one key clears the flag even if more are queued, so takeKeyPosted then reports only
  // keys posted later.
  platform.keyPosted = false;
  return key;
}

void postKey(std::string key) {
  // An empty string is how nextKey says that no key is waiting, so it must not enter the buffer.
  if (key.empty()) return;
  // A stuck consumer must not grow the buffer without bound.
  if (platform.keyBuffer.size() >= 256) platform.keyBuffer.pop_front();
  platform.keyBuffer.push_back(std::move(key));
  platform.keyPosted = true;
}

void setKeyHeld(int scanCode, bool down) {
  if (scanCode >= 0 && scanCode < 256) platform.held[scanCode] = down;
}

void releaseAllKeys() {
  for (bool& h : platform.held) h = false;
}

bool takeKeyPosted() {
  if (platform.open) platform.backend->pollEvents();
  bool posted = platform.keyPosted;
  platform.keyPosted = false;
  return posted;
}
