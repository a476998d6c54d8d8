// The process's one pair of Xlib error handlers. Errors are counted, never
// fatal: a failed MIT-SHM attach is seen this way, and one that says the
// game window no longer exists means another client destroyed it, which the
// next poll turns into the close request.
#include "platform/x11/errors.h"

#include <mutex>

XlibWatch xlibWatch;

namespace {

// Plenty for the bridge, which holds one connection a serving thread plus
// one a paste or release.
constexpr int bridgeSlots = 64;
std::atomic<Display*> bridgeConnections[bridgeSlots];

// The handlers that were in place before ours, for everyone else's errors.
std::atomic<XErrorHandler> previousError{nullptr};
std::atomic<XIOErrorHandler> previousIOError{nullptr};

bool isBridgeConnection(Display* display) {
  for (const auto& slot : bridgeConnections)
    if (slot.load() == display) return true;
  return false;
}

int onXError(Display* display, XErrorEvent* error) {
  if (display == xlibWatch.display.load()) {
    ++xlibWatch.errors;
    const Window window = xlibWatch.window.load();
    if (window != 0 && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
      xlibWatch.windowGone = true;
    return 0;
  }
  if (isBridgeConnection(display)) return 0;
  XErrorHandler previous = previousError.load();
  return previous != nullptr ? previous(display, error) : 0;
}

// Returning hands the connection to its exit handler: the window's ends the
// game, the bridge's marks the connection broken.
int onIOError(Display* display) {
  if (display == xlibWatch.display.load() || isBridgeConnection(display)) return 0;
  XIOErrorHandler previous = previousIOError.load();
  return previous != nullptr ? previous(display) : 0;
}

} // namespace

void installXlibHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    previousError = XSetErrorHandler(onXError);
    previousIOError = XSetIOErrorHandler(onIOError);
  });
}

unsigned long xErrorCount() { return xlibWatch.errors; }

bool watchBridgeConnection(Display* display) {
  for (auto& slot : bridgeConnections) {
    Display* empty = nullptr;
    if (slot.compare_exchange_strong(empty, display)) return true;
  }
  return false;
}

void forgetBridgeConnection(Display* display) {
  for (auto& slot : bridgeConnections) {
    Display* held = display;
    if (slot.compare_exchange_strong(held, nullptr)) return;
  }
}
