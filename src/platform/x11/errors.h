// Xlib's error handlers, one pair for the whole process, shared by the game
// window's connection and the clipboard bridge's. Xlib runs them on whichever
// thread meets the error, so they read and write nothing but atomics.
#pragma once

#include <X11/Xlib.h>

#include <atomic>

// What the handlers know of the game window. The main thread owns it: it
// sets display and window as it opens, loses and closes the window and reads
// the rest; the handlers, on any thread, only read display and window and
// write errors and windowGone.
struct XlibWatch {
  std::atomic<Display*> display{nullptr}; // the window's connection
  std::atomic<Window> window{0};          // 0 once gone or closed
  std::atomic<unsigned long> errors{0};   // seen on that connection
  std::atomic<bool> windowGone{false};    // another client destroyed it
};
extern XlibWatch xlibWatch;

// XInitThreads and both handlers, once per process; every later call is a
// no-op, so no open puts a handler over another's. Handlers installed before
// the first call still hear the errors of connections that are neither the
// window's nor the bridge's.
void installXlibHandlers();

unsigned long xErrorCount(); // errors seen so far on the window's connection

// The bridge's connections: their errors are the bridge's own and reach no
// other handler, and losing one ends only that connection. A slot is taken
// right after the connection opens and given back after it closes; false
// when every slot is taken, and the connection must then not be used.
bool watchBridgeConnection(Display* display);
void forgetBridgeConnection(Display* display);
