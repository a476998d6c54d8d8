// The X11 backend's connection: opening the display (bounded in time),
// errors, the event loop and the backend table. The window, the keyboard and
// the present live in the other files of this folder.
#include <X11/XKBlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/x11/state.h"
#include "platform/x11/clipboard.h"
#include "platform/x11/errors.h"
#include "platform/x11/x11.h"

X11State x11;

namespace {

// Losing the window's own connection ends the game with one clear line;
// the process's I/O error handler leaves that to this exit handler.
[[noreturn]] void lostDisplay() {
  static const char line[] = "quorvane: lost the connection to the X display\n";
  ssize_t ignored = write(2, line, sizeof line - 1);
  (void)ignored;
  // Static destructors would run under the clipboard threads, so no exit();
  // the game's own last work (the pending screenshots) is run by hand.
  if (platform.beforeAbruptExit) platform.beforeAbruptExit();
  _exit(1);
}
void onIOErrorExit(Display*, void*) { lostDisplay(); }

void x11Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void x11Close() {
  if (!x11.display) return;
  closeImage();
  if (x11.gc) XFreeGC(x11.display, x11.gc);
  if (x11.window) XDestroyWindow(x11.display, x11.window);
  if (x11.colormap) XFreeColormap(x11.display, x11.colormap);
  Display* d = x11.display;
  x11 = X11State();
  XCloseDisplay(d);
  // Only now: errors the close flushes out are still the window's.
  xlibWatch.window = 0;
  xlibWatch.display = nullptr;
}

// XOpenDisplay waits for ever on a server that accepts the connection but
// never sends its greeting, so it runs on a thread of its own. One that is
// given up on closes whatever it opens later, if it ever returns.
struct PendingOpen {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false, abandoned = false;
  Display* display = nullptr;
};

Display* openDisplayWithin(int seconds, bool& answered) {
  auto pending = std::make_shared<PendingOpen>();
  std::thread opener([pending] {
    Display* d = XOpenDisplay(nullptr);
    std::lock_guard<std::mutex> hold(pending->lock);
    if (pending->abandoned) {
      if (d) XCloseDisplay(d);
      return;
    }
    pending->display = d;
    pending->finished = true;
    pending->done.notify_one();
  });
  std::unique_lock<std::mutex> hold(pending->lock);
  answered = pending->done.wait_for(hold, std::chrono::seconds(seconds),
                                    [&] { return pending->finished; });
  if (!answered) {
    pending->abandoned = true;
    hold.unlock();
    opener.detach();
    return nullptr;
  }
  hold.unlock();
  opener.join();
  return pending->display;
}

bool x11Open(const std::string& title, std::string& error) {
  installXlibHandlers();
  if (x11.display) x11Close();
  const char* name = std::getenv("DISPLAY");
  std::string shownName = name && *name ? name : "(unset)";
  bool answered = true;
  x11.display = openDisplayWithin(10, answered);
  if (!x11.display) {
    error = std::string(answered ? "cannot open the X display " : "no answer from the X display ") +
            shownName;
    return false;
  }
  xlibWatch.windowGone = false;
  xlibWatch.display = x11.display;
  XSetIOErrorExitHandler(x11.display, onIOErrorExit, nullptr);
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(x11.display, True, &detectable);
  if (!createImage(error) || !createWindow(title) || !setUpScaling()) {
    if (error.empty()) error = "cannot create the window";
    x11Close();
    return false;
  }
  xlibWatch.window = x11.window;
  return true;
}

void handleEvent(XEvent& event) {
  if (event.type == x11.completionEvent) return putCompleted(event);
  switch (event.type) {
  case KeyPress: keyPressed(event.xkey); break;
  case KeyRelease: keyReleased(event.xkey); break;
  case FocusOut: releaseAllKeys(); break;
  case Expose:
    if (event.xexpose.count == 0) exposed();
    break;
  case ConfigureNotify:
    if (event.xconfigure.window == x11.window)
      windowConfigured(event.xconfigure.width, event.xconfigure.height);
    break;
  case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
  case DestroyNotify:
    if (event.xdestroywindow.window == x11.window) xlibWatch.windowGone = true;
    break;
  case ClientMessage:
    if (event.xclient.message_type == x11.wmProtocols && event.xclient.format == 32 &&
        static_cast<Atom>(event.xclient.data.l[0]) == x11.wmDelete)
      postKey(extendedKey(KeyWindowClose));
    break;
  default: break;
  }
}

void x11Poll() {
  if (!x11.display) return;
  while (XPending(x11.display) > 0) {
    XEvent event;
    XNextEvent(x11.display, &event);
    handleEvent(event);
  }
  // Another client destroyed the window: end as the close request does, once.
  if (xlibWatch.windowGone && x11.window) {
    x11.window = 0;
    xlibWatch.window = 0;
    postKey(extendedKey(KeyWindowClose));
  }
}

} // namespace

const PlatformBackend& x11Backend() {
  static const PlatformBackend backend{"x11",           x11Open,         x11SetTitle,
                                       x11Present,      x11Poll,         x11Close,
                                       monotonicWallClock, x11Sleep,     x11ClipboardGet,
                                       x11ClipboardSet, x11ClipboardShutdown,
                                       x11PasteStart,   x11PasteTake};
  return backend;
}
