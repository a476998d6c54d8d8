// Backend-independent half of the platform: pages, clipped drawing, the text
// cursor, the key buffer and held state.
#include "platform/platform.h"

#include "platform/clipboard.h"
#include "platform/draw.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <ctime>

Platform platform;

std::string extendedKey(int scanCode) {
  std::string key(2, '\xff');
  key[1] = static_cast<char>(scanCode & 0xFF);
  return key;
}

void usePlatform(const PlatformBackend& backend) {
  if (platform.open) closeWindow();
  platform = Platform();
  platform.backend = &backend;
}

bool openWindow(const std::string& title, std::string& error) {
  if (!platform.backend) {
    error = "no platform backend was chosen";
    return false;
  }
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
  platform.workPage = work & 1;
  platform.visiblePage = visible & 1;
  Page& shown = platform.pages[platform.visiblePage];
  settlePage(shown);
  if (!platform.open) return;
  platform.backend->present(shown);
  for (auto& row : shown.changed) row[0] = row[1] = 0;
  platform.backend->pollEvents();
}

Page& drawingPage() {
  Page& page = platform.pages[platform.workPage];
  settlePage(page);
  for (int r = 0; r < textRows; ++r)
    for (int w = 0; w < 2; ++w) page.drawn[r][w] = page.changed[r][w] = ~0ull;
  std::fill(page.keys.begin(), page.keys.end(), CellKey{});
  return page;
}

void pauseMs(int milliseconds) {
  if (platform.backend) platform.backend->sleep(milliseconds);
}

double programClock() {
  return platform.backend ? platform.backend->clock() : monotonicWallClock();
}

double monotonicWallClock() {
  auto seconds = [](clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec / 1000) * 1e-6;
  };
  static const double offset = seconds(CLOCK_REALTIME) - seconds(CLOCK_MONOTONIC);
  return seconds(CLOCK_MONOTONIC) + offset;
}

ScreenInfo describeScreen() {
  return {screenWidth, screenHeight, screenDepth, platform.open};
}

uint32_t paletteColour(int index) {
  // Only consulted for palette screens, which this platform never opens.
  uint32_t v = static_cast<uint32_t>(index & 0xFF);
  return 0xFF000000u | v << 16 | v << 8 | v;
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
  if (platform.cursorRow < 1 << 20) ++platform.cursorRow;
}

// The cursor may stand one past the last column; the next character, not the
// one that filled the row, moves it to the next row, so a full row of text
// followed by a line end takes one row, not two.
void printText(std::string_view text, bool endLine) {
  for (char ch : text) {
    if (platform.cursorColumn > textColumns) newLine();
    if (ch == '\t') {
      platform.cursorColumn = (platform.cursorColumn - 1) / 8 * 8 + 9;
      continue;
    }
    long long x = 8LL * (platform.cursorColumn - 1);
    long long y = 8LL * (static_cast<long long>(platform.cursorRow) - 1);
    drawOpaqueCell(x, y, static_cast<uint8_t>(ch), platform.textColour, 0xFF000000u);
    ++platform.cursorColumn;
  }
  if (endLine) newLine();
}

void printNumber(long long value, bool endLine) {
  std::string text = value < 0 ? "" : " ";
  text += std::to_string(value);
  printText(text, endLine);
}

// Keyboard -----------------------------------------------------------------

bool keyHeld(int scanCode) {
  return scanCode >= 0 && scanCode < 256 && platform.held[scanCode];
}

FrameInput takeFrameInput() {
  FrameInput input;
  // A tap let go before this read, as a frame slow under load lets happen,
  // still counts as held once, or a quick chord would do nothing.
  for (size_t i = 0; i < 256; ++i) {
    input.heldKeys[i] = platform.held[i] || platform.pressedSinceRead[i];
    platform.pressedSinceRead[i] = false;
  }
  if (!platform.keyBuffer.empty()) {
    input.key = std::move(platform.keyBuffer.front());
    platform.keyBuffer.pop_front();
  }
  input.keyPosted = platform.keyPosted;
  // A chord posts no character, but this frame has seen it held: left set,
  // the flag would cut short the pause the chord's own shortcut starts, and
  // the next frame would find the chord still down and act again.
  platform.keyPosted = false;
  return input;
}

std::string nextKey() {
  if (platform.open) platform.backend->pollEvents();
  if (platform.keyBuffer.empty()) return {};
  std::string key = std::move(platform.keyBuffer.front());
  platform.keyBuffer.pop_front();
  platform.keyPosted = false;
  return key;
}

void postKey(std::string key) {
  if (key.empty()) return;
  if (key == extendedKey(KeyWindowClose)) platform.closeRequested = true;
  // A stuck consumer must not grow the buffer without bound.
  if (platform.keyBuffer.size() >= 256) platform.keyBuffer.pop_front();
  platform.keyBuffer.push_back(std::move(key));
  platform.keyPosted = true;
}

void setKeyHeld(int scanCode, bool down) {
  if (scanCode < 0 || scanCode >= 256) return;
  platform.held[scanCode] = down;
  if (down) platform.pressedSinceRead[scanCode] = true;
}

void releaseAllKeys() {
  for (bool& h : platform.held) h = false;
  for (bool& p : platform.pressedSinceRead) p = false;
}

void markKeyPosted() { platform.keyPosted = true; }

bool windowCloseRequested() { return platform.closeRequested; }

namespace {
std::atomic<int> endSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
void onEndSignal(int number) { endSignal = number; }
} // namespace

void catchEndSignals() {
  struct sigaction action{};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  // A signal ignored from the start stays ignored: nohup leaves SIGHUP so,
  // and a game started under it must outlive its terminal.
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

bool endSignalled() { return endSignal != 0; }

bool takeKeyPosted() {
  if (platform.open) platform.backend->pollEvents();
  bool posted = platform.keyPosted;
  platform.keyPosted = false;
  return posted;
}

// Clipboard ----------------------------------------------------------------

std::string clipboardGet(int selection) {
  return platform.backend ? platform.backend->clipboardGet(selection) : std::string();
}

int clipboardSet(const std::string& text, int selection) {
  return platform.backend ? platform.backend->clipboardSet(text, selection) : 0;
}

bool startPaste(int selection) {
  if (!platform.backend) return false;
  if (platform.backend->pasteStart) return platform.backend->pasteStart(selection);
  if (platform.pasteReady) return false;
  platform.pasteText = platform.backend->clipboardGet(selection);
  platform.pasteReady = true;
  return true;
}

PasteResult takePaste(std::string& text) {
  if (platform.backend && platform.backend->pasteTake)
    return static_cast<PasteResult>(platform.backend->pasteTake(text));
  if (!platform.pasteReady) return PasteResult::NoPaste;
  text = std::move(platform.pasteText);
  platform.pasteText.clear();
  platform.pasteReady = false;
  return PasteResult::Done;
}

void shutdownClipboard() {
  if (platform.backend) platform.backend->clipboardShutdown();
}
