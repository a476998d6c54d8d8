// The headless backend: pages stay in memory, keys come from tests, and the
// clock moves only when a test or a sleep moves it, so runs are repeatable.
#include "platform/clipboard.h"
#include "platform/headless/headless.h"

// Supplies the function table the platform layer calls through: the window calls do nothing, and
// open succeeds. Clock and clipboard live in the global platform record, so usePlatform, which
// replaces that record, also puts the clock back to 1.0e9 and empties the clipboard. Set the clock
// after choosing the backend, not before.
static bool headlessOpen(const std::string&, std::string&) { return true; }
static void headlessSetTitle(const std::string&) {}
static void headlessPresent(const Page&) {}
static void headlessPoll() {}
static void headlessClose() {}
static double headlessClock() { return platform.fakeNow; }
static void headlessSleep(int milliseconds) {
  if (milliseconds > 0) platform.fakeNow += milliseconds / 1000.0;
}

static std::string& headlessSelection(int selection) {
  // Reads and writes share this fallback, so an out-of-range selection means the clipboard one for
  // both.
  if (selection < selectionPrimary || selection > selectionClipboard) selection = selectionClipboard;
  return platform.clipboardText[selection];
}
static std::string headlessClipboardGet(int selection) { return headlessSelection(selection); }
static int headlessClipboardSet(const std::string& text, int selection) {
  // Text ends at its first NUL; empty text, or text starting with one, returns 0 and keeps the old
  // selection.
  const std::string line = text.substr(0, text.find('\0'));
  if (line.empty()) return 0;
  headlessSelection(selection) = line;
  return 1;
}
static void headlessClipboardShutdown() {
  for (std::string& text : platform.clipboardText) text.clear();
}

const PlatformBackend& headlessBackend() {
  // Static because usePlatform keeps its address; the entries must follow the field order of
  // PlatformBackend.
  static const PlatformBackend backend{
      "headless",    headlessOpen,  headlessSetTitle,      headlessPresent,      headlessPoll,
      headlessClose, headlessClock, headlessSleep,         headlessClipboardGet, headlessClipboardSet,
      headlessClipboardShutdown};
  return backend;
}

void setHeadlessClock(double seconds) { platform.fakeNow = seconds; }
void advanceHeadlessClock(double seconds) { platform.fakeNow += seconds; }
