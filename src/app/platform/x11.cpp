// Placeholder until the X11 backend lands.
#include "app/platform/platform.h"

// Refuses to open with an error text, so openWindow fails before marking the platform open; the
// other hooks do nothing, and only the clock is real.
static bool x11Open(const std::string&, std::string& error) {
  error = "X11 backend not built";
  return false;
}
static void x11SetTitle(const std::string&) {}
static void x11Present(const Page&) {}
static void x11Poll() {}
static void x11Close() {}
static void x11Sleep(int) {}

const PlatformBackend& x11Backend() {
  static const PlatformBackend backend{"x11", x11Open, x11SetTitle, x11Present,
                                       x11Poll, x11Close, monotonicWallClock, x11Sleep};
  return backend;
}
