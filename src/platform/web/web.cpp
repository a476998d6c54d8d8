// The browser backend. The game's frame cycle runs as it does on X11. In
// the module without threads every sleep unwinds to the browser (ASYNCIFY),
// which paints the canvas, runs the page's event handlers and resumes the
// game. In the module with threads the game runs in a worker and sleeps
// there; each call into the page runs on the browser's main thread.
#include "platform/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
#include <unistd.h>
#include <wasi/api.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/utf8.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/mirror.h"
#include "platform/shrink.h"
#include "platform/web_text.h"

namespace {

// Runs `call` where the page's script lives: the document, the canvas, the
// storage and the in-memory files are the browser main thread's.
template <class Call> void onPage(Call&& call) {
#ifdef __EMSCRIPTEN_PTHREADS__
  if (!emscripten_is_main_runtime_thread()) {
    using Held = std::remove_reference_t<Call>;
    void (*run)(Held*) = [](Held* held) { (*held)(); };
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VI, run, &call);
    return;
  }
#endif
  call();
}

// A pause that lets the browser run: unwound to it without threads, a
// worker's sleep with them.
void pausePage(int milliseconds) {
#ifdef __EMSCRIPTEN_PTHREADS__
  usleep(static_cast<useconds_t>(std::max(0, milliseconds)) * 1000);
#else
  emscripten_sleep(std::max(0, milliseconds));
#endif
}

// Canvas ---------------------------------------------------------------------

// The canvas takes the size of the picture it is given; rows [first,
// first + rows) of it are copied into the canvas's picture, and put.
EM_JS(void, copyCanvasRows, (const uint8_t* rgba, int width, int height, int first, int rows), {
  const page = Module.page;
  if (!page.context) page.context = Module.canvas.getContext('2d', {alpha : false});
  if (!page.image || page.image.width != width || page.image.height != height) {
    Module.canvas.width = width;
    Module.canvas.height = height;
    page.image = page.context.createImageData(width, height);
  }
  const from = first * width * 4, to = (first + rows) * width * 4;
  page.image.data.set(HEAPU8.subarray(rgba + from, rgba + to), from);
  page.putRows = [ first, rows ];
});
EM_JS(void, putCanvasRows, (), {
  const page = Module.page;
  if (page.putRows) page.context.putImageData(page.image, 0, 0, 0, page.putRows[0], page.image.width, page.putRows[1]);
  page.putRows = null;
});

#ifndef __EMSCRIPTEN_PTHREADS__
void putCanvasImage(const uint8_t* rgba, int width, int height, int first, int rows) {
  copyCanvasRows(rgba, width, height, first, rows);
  putCanvasRows();
}
#endif

// The canvas size the page asks for: the page's own, or smaller.
EM_JS(int, shownSize, (), {
  const size = Module.page.shownSize();
  return size[0] * 4096 + size[1];
});

EM_JS(void, setDocumentTitle, (const char* title), { document.title = UTF8ToString(title); });

// What the canvas shows, to put only the cells that changed, as the X11
// present does: at the start view a frame changes a few cells of readouts.
struct Shown {
  PictureMirror picture;        // the page last put; emptied after a resize
  std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(screenWidth) * screenHeight * 4);
  int width = 0, height = 0;    // the canvas, in pixels
  ShrinkPlan shrink;
};
Shown shown;

#ifdef __EMSCRIPTEN_PTHREADS__
// The module with threads hands the picture over to the main thread, which
// copies the rows that changed since it last did at its next display
// frame, and there reads the page's keys, address and size for the game's
// thread: a frame of the game makes no call into the page. The picture
// stays the game's: its present brings it up to date under the lock, and
// the rows it changed wait there, joined, until a display frame takes them.
struct Handover {
  std::mutex picture;   // guards the picture's bytes and the four below
  const uint8_t* bytes = nullptr;
  int width = 0, height = 0;
  int first = INT_MAX, last = -1; // rows changed and not yet taken
  uint32_t frames = 0;  // display frames so far
  int size = 0;         // shownSize() at the last display frame
  // The last display frame's time (ms since the epoch) and the display's
  // period, for the game to start its frames on the display's beat.
  std::atomic<double> stamp{0}, period{1000.0 / 60};
  std::mutex lock;      // guards the three below
  std::string events;   // key events since the last poll, one a line
  std::optional<std::string> travel;
  // The place for the address, shown at the next display frame: the game's
  // thread does not wait for the main thread to change it.
  std::optional<std::string> fragment;
};
Handover handover;

int pageSize() {
  const int size = __atomic_load_n(&handover.size, __ATOMIC_ACQUIRE);
  return size ? size : screenWidth * 4096 + screenHeight;
}
#else
int pageSize() { return shownSize(); }
#endif

// Rows [first, last] of the shown picture changed.
void putPicture(const uint8_t* bytes, int width, int height, int first, int last) {
#ifdef __EMSCRIPTEN_PTHREADS__
  if (bytes != handover.bytes || width != handover.width || height != handover.height) {
    handover.bytes = bytes, handover.width = width, handover.height = height;
    handover.first = first, handover.last = last;
  }
  handover.first = std::min(handover.first, first), handover.last = std::max(handover.last, last);
#else
  putCanvasImage(bytes, width, height, first, last - first + 1);
#endif
}

// Only what changed is put, resampled or not: a laptop's window shrinks
// every frame, and most frames change a few cells of readouts.
void webPresent(const Page& page) {
#ifdef __EMSCRIPTEN_PTHREADS__
  std::lock_guard<std::mutex> held(handover.picture);
#endif
  const int size = pageSize(), width = size / 4096, height = size % 4096;
  const bool resampled = width != screenWidth || height != screenHeight;
  if (width != shown.width || height != shown.height) {
    if (resampled && !planResample(shown.shrink, width, height)) return;
    shown.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    shown.width = width, shown.height = height;
    shown.picture.pixels.clear();
  }
  const PictureMirror& picture = shown.picture;
  if (!updateMirror(shown.picture, page)) return;
  const int first = picture.firstRow, last = picture.lastRow;
  if (!resampled) return putPicture(picture.rgba.data(), screenWidth, screenHeight, first, last);
  int outFirst = 0, outLast = 0;
  shrinkRows(shown.shrink, page.pixels.data(), first, last, shown.bytes.data(), outFirst, outLast);
  if (outFirst <= outLast) putPicture(shown.bytes.data(), width, height, outFirst, outLast);
}

// The page drops its loading bar once the window is open.
EM_JS(void, pageOpened, (), { if (Module.shell) Module.shell.opened(); });

#ifdef __EMSCRIPTEN_PTHREADS__
// Every display frame runs webDisplayFrame on the main thread, from the
// first window on.
EM_JS(void, startDisplayLoop, (), {
  if (Module.page.displayLoop) return;
  Module.page.displayLoop = true;
  const tick = now => {
    _webDisplayFrame(performance.timeOrigin + now);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});
#endif

bool webOpen(const std::string& title, std::string&) {
  onPage([&] {
    setDocumentTitle(title.c_str());
    pageOpened();
#ifdef __EMSCRIPTEN_PTHREADS__
    startDisplayLoop();
#endif
  });
  return true;
}
void webSetTitle(const std::string& title) {
  onPage([&] { setDocumentTitle(title.c_str()); });
}
void webClose() {}

// Keyboard -------------------------------------------------------------------

// A string made by the page for the module, taken over and freed here.
std::string takeString(char* text) {
  if (!text) return {};
  std::string result(text);
  std::free(text);
  return result;
}

// Every queued event, one a line, taken in one call to the page.
EM_JS(char*, takeKeyEvents, (), {
  const events = Module.page.takeEvents();
  if (!events.length) return 0;
  const text = events.map(e => e.join('\t')).join('\n');
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// One queued event: "down<TAB>code<TAB>key<TAB>ctrl"; down 2 is focus loss.
void handleKeyEvent(const std::string& event) {
  size_t a = event.find('\t'), b = event.find('\t', a + 1), c = event.rfind('\t');
  if (a == std::string::npos || b == std::string::npos || c <= b) return;
  const std::string down = event.substr(0, a);
  if (down == "2") {
    releaseAllKeys();
    return;
  }
  const std::string code = event.substr(a + 1, b - a - 1);
  const std::string key = event.substr(b + 1, c - b - 1);
  setKeyHeld(heldScanCodeOf(code), down == "1");
  if (down != "1") return;
  KeyEntry entry = keyBufferEntryOf(key, event.substr(c + 1) == "1");
  if (!entry.text.empty()) postKey(entry.text);
  else if (entry.posted) markKeyPosted();
}

std::string takePageEvents() {
#ifdef __EMSCRIPTEN_PTHREADS__
  std::lock_guard<std::mutex> held(handover.lock);
  return std::exchange(handover.events, std::string());
#else
  return takeString(takeKeyEvents());
#endif
}

void webPoll() {
  const std::string events = takePageEvents();
  for (size_t start = 0; start < events.size();) {
    const size_t end = std::min(events.find('\n', start), events.size());
    handleKeyEvent(events.substr(start, end - start));
    start = end + 1;
  }
}

// Clock ----------------------------------------------------------------------

// The monotonic clock, offset once to read the wall clock, as the X11
// backend's clock does.
double webClock() {
  static const double offset = (emscripten_date_now() - emscripten_get_now()) / 1000;
  return emscripten_get_now() / 1000 + offset;
}

void webSleep(int milliseconds) { pausePage(milliseconds); }

// The display's next frame; a hidden tab has none, so the game waits there
// without using the processor.
#ifdef __EMSCRIPTEN_PTHREADS__
EM_JS(double, epochNow, (), { return performance.timeOrigin + performance.now(); });

// Waits for the display frame after the one the last frame began on. The
// main thread's display frames run late by a few milliseconds, and by
// different amounts, so the game starts its frame on the display's beat, as
// the display frames' own times foretell it; without display frames lately
// (a hidden tab) it waits for the next one.
void animationFrame() {
  static double began = 0;
  const double period = handover.period.load(std::memory_order_relaxed);
  const double stamp = handover.stamp.load(std::memory_order_acquire);
  double now = epochNow();
  if (stamp == 0 || now - stamp > 4 * period) {
    const uint32_t seen = __atomic_load_n(&handover.frames, __ATOMIC_ACQUIRE);
    while (__atomic_load_n(&handover.frames, __ATOMIC_ACQUIRE) == seen)
      emscripten_futex_wait(&handover.frames, seen, 1000);
    began = epochNow();
    return;
  }
  // The first beat clearly after the last start: a frame that ran past its
  // beat is followed at once, not a whole period later.
  const double after = began + period / 4;
  double next = stamp + period;
  if (next <= after) next += std::ceil((after - next) / period) * period;
  static uint32_t never = 0;
  for (; now < next; now = epochNow()) emscripten_futex_wait(&never, 0, next - now);
  began = now;
}
#else
EM_ASYNC_JS(void, animationFrame, (), { await new Promise(resolve => requestAnimationFrame(resolve)); });
#endif

// Address --------------------------------------------------------------------

EM_JS(char*, addressFragment, (int pending), {
  const hash = pending ? Module.page.takeTravel() : location.hash;
  if (hash === null) return 0;
  const size = lengthBytesUTF8(hash) + 1;
  const out = _malloc(size);
  stringToUTF8(hash, out, size);
  return out;
});

EM_JS(void, replaceFragment, (const char* fragment), {
  history.replaceState(history.state, "",
                       location.pathname + location.search + '#' + UTF8ToString(fragment));
});

// Page ------------------------------------------------------------------------

EM_JS(void, pageEnded, (), { if (Module.shell) Module.shell.ended(); });
EM_JS(int, pagePlayAgain, (), { return Module.shell && Module.shell.takePlayAgain() ? 1 : 0; });
EM_JS(void, pageFailed, (const char* text), {
  if (Module.shell) Module.shell.failed(UTF8ToString(text));
});

// Storage --------------------------------------------------------------------

EM_JS(void, mountKept, (const char* directory), {
  const kept = Module.kept = {ready : false, ok : false, release : null};
  // Each tab holds its own copy of the folder: a lock across the site's
  // tabs, then the folder read again from the storage, so that a store
  // starts from what the others wrote. 1 taken, 2 the read failed (nothing
  // held), 3 not had within a second.
  kept.take = name => new Promise(answer => {
    const reread = () => FS.syncfs(true, error => {
      if (error && kept.release) kept.release();
      if (error) kept.release = null;
      answer(error ? 2 : 1);
    });
    if (typeof navigator === 'undefined' || !navigator.locks) return reread();
    const timeout = new AbortController();
    const timer = setTimeout(() => timeout.abort(), 1000);
    navigator.locks.request(name, {signal : timeout.signal}, () => {
      clearTimeout(timer);
      return new Promise(release => {
        kept.release = release;
        reread();
      });
    }).catch(() => answer(3));
  });
  const path = UTF8ToString(directory);
  try {
    FS.mkdir(path);
  } catch (e) {
  }
  try {
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, error => {
      kept.ok = !error;
      kept.ready = true;
    });
  } catch (e) {
    kept.ready = true;
  }
});

EM_JS(int, keptState, (), { return Module.kept.ready ? (Module.kept.ok ? 1 : 0) : -1; });

EM_JS(void, releaseTabsLock, (), {
  if (Module.kept.release) Module.kept.release();
  Module.kept.release = null;
});

#ifdef __EMSCRIPTEN_PTHREADS__
EM_JS(void, startTabsLock, (const char* name, uint32_t* done), {
  Module.kept.take(UTF8ToString(name)).then(result => _webStored(done, result));
});
#else
EM_ASYNC_JS(int, tabsLock, (const char* name), { return await Module.kept.take(UTF8ToString(name)); });
#endif

// Bookmark stores in two tabs each rewrote the table the tab loaded, so
// the later one dropped the other's slot.
int takeTabsLock(const std::string& path) {
  const std::string name = "quorvane " + path;
#ifdef __EMSCRIPTEN_PTHREADS__
  uint32_t done = 0;
  onPage([&] { startTabsLock(name.c_str(), &done); });
  while (__atomic_load_n(&done, __ATOMIC_ACQUIRE) == 0) emscripten_futex_wait(&done, 0, 100);
  const int result = static_cast<int>(done);
#else
  const int result = tabsLock(name.c_str());
#endif
  return result == 1 ? 0 : result == 3 ? EWOULDBLOCK : EIO;
}

void giveTabsLock() {
  onPage([] { releaseTabsLock(); });
}

// Downloads and clipboard --------------------------------------------------

EM_JS(void, downloadFile, (const char* path, const char* name), {
  const bytes = FS.readFile(UTF8ToString(path));
  const url = URL.createObjectURL(new Blob([bytes], {type : 'application/octet-stream'}));
  const link = document.createElement('a');
  link.href = url;
  link.download = UTF8ToString(name);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
});

// One line a name; a browser that keeps nothing (storage off) keeps none.
EM_JS(char*, storedNames, (), {
  let text = "";
  try {
    text = localStorage.getItem('quorvane-downloads') || "";
  } catch (e) {
  }
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

EM_JS(void, storeName, (const char* name), {
  try {
    const kept = localStorage.getItem('quorvane-downloads') || "";
    localStorage.setItem('quorvane-downloads', kept + UTF8ToString(name) + '\n');
  } catch (e) {
  }
});

// Without a page (the test suites under node) nothing is ever pasted.
EM_JS(char*, pastedText, (), {
  const text = Module.page ? Module.page.takePaste() : "";
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

EM_JS(void, writeClipboard, (const char* text), {
  const value = UTF8ToString(text);
  if (typeof navigator !== "undefined" && navigator.clipboard) navigator.clipboard.writeText(value).catch(() => {});
});

// A browser has one clipboard and no X selections: those read empty. A paste
// arrives as the page's paste event, taken by the first read after it.
std::string webClipboardGet(int selection) {
  std::string pasted;
  onPage([&] { pasted = takeString(pastedText()); });
  if (selection == selectionPrimary || selection == selectionSecondary) return {};
  return cp437FromPaste(pasted);
}

int webClipboardSet(const std::string& text, int selection) {
  const std::string line = text.substr(0, text.find('\0'));
  if (selection == selectionPrimary || selection == selectionSecondary || line.empty()) return 0;
  std::string utf8;
  for (char c : line) appendUtf8(utf8, unicodeFromCp437(static_cast<uint8_t>(c)));
  onPage([&] { writeClipboard(utf8.c_str()); });
  return 1;
}

void webClipboardShutdown() {}

} // namespace

#ifdef __EMSCRIPTEN_PTHREADS__
// Called by the page on the main thread when something the game's thread
// waits for has happened.
extern "C" EMSCRIPTEN_KEEPALIVE void webSignal(uint32_t* counter) {
  __atomic_fetch_add(counter, 1, __ATOMIC_RELEASE);
  emscripten_futex_wake(counter, INT_MAX);
}

extern "C" EMSCRIPTEN_KEEPALIVE void webStored(uint32_t* done, int result) {
  __atomic_store_n(done, static_cast<uint32_t>(result), __ATOMIC_RELEASE);
  emscripten_futex_wake(done, INT_MAX);
}

// The display's period, from the times of its frames: a frame skipped
// now and then leaves it as it is.
void notePeriod(double stamp) {
  const double last = handover.stamp.load(std::memory_order_relaxed);
  const double period = handover.period.load(std::memory_order_relaxed), step = stamp - last;
  if (last > 0 && step > 0 && step < 1.5 * period)
    handover.period.store(period + (step - period) / 8, std::memory_order_relaxed);
  handover.stamp.store(stamp, std::memory_order_release);
}

extern "C" EMSCRIPTEN_KEEPALIVE void webDisplayFrame(double stamp) {
  notePeriod(stamp);
  bool put = false;
  {
    std::lock_guard<std::mutex> held(handover.picture);
    if (handover.first <= handover.last) {
      copyCanvasRows(handover.bytes, handover.width, handover.height, handover.first,
                     handover.last - handover.first + 1);
      handover.first = INT_MAX, handover.last = -1;
      put = true;
    }
  }
  if (put) putCanvasRows();
  __atomic_store_n(&handover.size, shownSize(), __ATOMIC_RELEASE);
  std::string events = takeString(takeKeyEvents());
  char* travel = addressFragment(1);
  std::optional<std::string> fragment;
  {
    std::lock_guard<std::mutex> held(handover.lock);
    if (!events.empty()) handover.events += (handover.events.empty() ? "" : "\n") + events;
    if (travel) handover.travel = takeString(travel);
    fragment.swap(handover.fragment);
  }
  if (fragment) replaceFragment(fragment->c_str());
  webSignal(&handover.frames);
}

namespace {
// A file of the kept directory reaches the browser's storage when the
// directory is written back, which answers later on the main thread.
EM_JS(void, storeKeptFile, (int fd, uint32_t* done), {
  const stream = FS.getStream(fd);
  if (!stream || !stream.node.mount.type.syncfs) return _webStored(done, 1);
  FS.syncfs(false, error => _webStored(done, error ? 2 : 1));
});
} // namespace

// Stands in for the C library's: the module with threads has no ASYNCIFY,
// whose fsync waits for the write-back, so this one waits for it itself.
extern "C" int fsync(int fd) {
  const __wasi_errno_t error = __wasi_fd_sync(fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  uint32_t done = 0; // 1 stored, 2 refused (the storage full, say)
  onPage([&] { storeKeptFile(fd, &done); });
  while (__atomic_load_n(&done, __ATOMIC_ACQUIRE) == 0) emscripten_futex_wait(&done, 0, 100);
  if (done == 1) return 0;
  errno = EIO;
  return -1;
}
#endif

const PlatformBackend& webBackend() {
  static const PlatformBackend backend{
      "web",    webOpen,  webSetTitle, webPresent,      webPoll,         webClose,
      webClock, webSleep, webClipboardGet, webClipboardSet, webClipboardShutdown};
  return backend;
}

std::string startingPlace() {
  std::string hash;
  onPage([&] { hash = takeString(addressFragment(0)); });
  return placeFromFragment(hash);
}

bool takeTravelRequest(std::string& place) {
#ifdef __EMSCRIPTEN_PTHREADS__
  std::string hash;
  {
    std::lock_guard<std::mutex> held(handover.lock);
    if (!handover.travel) return false;
    hash = std::move(*handover.travel);
    handover.travel.reset();
  }
#else
  char* raw = addressFragment(1);
  if (!raw) return false;
  const std::string hash = takeString(raw);
#endif
  place = placeFromFragment(hash);
  return true;
}

void showPlace(const std::string& place) {
  const std::string fragment = fragmentFromPlace(place);
#ifdef __EMSCRIPTEN_PTHREADS__
  std::lock_guard<std::mutex> held(handover.lock);
  handover.fragment = fragment;
#else
  replaceFragment(fragment.c_str());
#endif
}

bool keepDirectory(const std::string& directory) {
  onPage([&] { mountKept(directory.c_str()); });
  const auto state = [] {
    int kept = -1;
    onPage([&] { kept = keptState(); });
    return kept;
  };
  // IndexedDB answers within a few frames; a browser that never does leaves
  // the directory in memory only.
  for (int waited = 0; state() < 0 && waited < 5000; waited += 10) pausePage(10);
  if (state() != 1) return false;
  setSharedLock({takeTabsLock, giveTabsLock});
  return true;
}

void offerDownload(const std::string& path, const std::string& name) {
  onPage([&] { downloadFile(path.c_str(), name.c_str()); });
}

void showGameEnded() { onPage([] { pageEnded(); }); }
bool takePlayAgain() {
  int asked = 0;
  onPage([&] { asked = pagePlayAgain(); });
  return asked != 0;
}
void showStartFailure(const std::string& text) { onPage([&] { pageFailed(text.c_str()); }); }

std::vector<std::string> handedOutNames() {
  std::string text;
  onPage([&] { text = takeString(storedNames()); });
  std::vector<std::string> names;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start) names.push_back(text.substr(start, end - start));
  return names;
}

void rememberHandedOut(const std::string& name) { onPage([&] { storeName(name.c_str()); }); }

void waitForDisplayFrame() { animationFrame(); }
