// Misbehaving selection owners over plain Xlib, for the clipboard tests.
#include "x11/hostile_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace {

// The fixture writes into requestor windows that may be gone (the endless
// transfer outlives its requestor): those errors are its own. Installed
// below the bridge's handler, it also counts the errors that got past it.
std::mutex fixtureLock;
// Entries are compared by address only. Owner threads and the test's own thread both change the
// list, so each access holds fixtureLock.
std::vector<Display*> fixtureDisplays;
std::atomic<int> escaped{0};

// Replaces Xlib's default handler, which would end the process. Xlib ignores the value returned.
int fixtureErrorHandler(Display* display, XErrorEvent*) {
  std::lock_guard<std::mutex> hold(fixtureLock);
  for (Display* d : fixtureDisplays)
    if (d == display) return 0;
  ++escaped;
  return 0;
}

Display* openFixtureDisplay() {
  // XInitThreads and the handler must be in place before the connection is opened; repeated calls
  // do nothing.
  countEscapedXErrors();
  Display* display = XOpenDisplay(nullptr);
  if (display != nullptr) {
    std::lock_guard<std::mutex> hold(fixtureLock);
    fixtureDisplays.push_back(display);
  }
  return display;
}

void closeFixtureDisplay(Display* display) {
  // Closing may still deliver errors of queued requests, so the display stays listed until
  // afterwards. The lock is taken only then because the handler takes the same non-recursive mutex
  // and would deadlock.
  XCloseDisplay(display);
  std::lock_guard<std::mutex> hold(fixtureLock);
  std::erase(fixtureDisplays, display);
}

// Never mapped: the window only gives selections and properties something to be attached to.
Window plainWindow(Display* display) {
  return XCreateSimpleWindow(display, RootWindow(display, DefaultScreen(display)), 0, 0, 1, 1, 0, 0,
                             0);
}

void notifyRequestor(Display* display, const XSelectionRequestEvent& request, Atom property) {
  XSelectionEvent answer{};
  answer.type = SelectionNotify;
  answer.requestor = request.requestor;
  answer.selection = request.selection;
  answer.target = request.target;
  answer.time = request.time;
  answer.property = property;
  // With an empty event mask the server delivers to the client that created the requestor window,
  // whatever events that client selected.
  XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
  XFlush(display);
}

void writeString(Display* display, Window window, Atom property, const std::string& bytes) {
  XChangeProperty(display, window, property, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Kept by run() between events. There is a single slot, so a later request replaces the one before
// it.
struct Transfer {
  Window requestor = None;
  Atom property = None;
  int chunksSent = 0;
  // Slow: the request waiting for its answer, and when that is due.
  bool delayed = false;
  XSelectionRequestEvent request{};
  std::chrono::steady_clock::time_point due;
};

// Answers one request as the mode says; starts `transfer` for the INCR modes.
void answer(HostileOwner& owner, const XSelectionRequestEvent& request, Transfer& transfer) {
  Display* d = owner.display;
  switch (owner.mode) {
    case HostileMode::Silent:
      // Leaving without notifyRequestor is what keeps the requestor waiting.
      return;
    case HostileMode::Slow:
      // The request is copied and run() answers it once due, so the loop goes on handling events
      // and `stop` in the meantime.
      transfer.delayed = true;
      transfer.request = request;
      transfer.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(slowOwnerDelayMs);
      return;
    case HostileMode::WideFormat: {
      // Xlib takes format 32 data as an array of long, even where long has 64 bits, and the count
      // below is in items, not bytes.
      long words[4] = {0x41, 0x42, 0x43, 0x44};
      XChangeProperty(d, request.requestor, request.property, XA_STRING, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(words), 4);
      break;
    }
    case HostileMode::Bytes:
      writeString(d, request.requestor, request.property, owner.bytes);
      break;
    case HostileMode::VanishMidIncr:
    case HostileMode::Endless: {
      // The INCR value announces a lower bound of the size: 3145728 bytes, which Endless passes
      // after 768 chunks of 4096.
      long size = 3 * 1024 * 1024;
      // Selected before the property is written and announced, or the deletion that asks for the
      // first chunk could be missed.
      XSelectInput(d, request.requestor, PropertyChangeMask);
      XChangeProperty(d, request.requestor, request.property, XInternAtom(d, "INCR", False), 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
      transfer.requestor = request.requestor;
      transfer.property = request.property;
      transfer.chunksSent = 0;
      break;
    }
  }
  notifyRequestor(d, request, request.property);
}

// The requestor deleted the property: it wants the next chunk. Returns false
// when the owner has just disconnected.
bool sendChunk(HostileOwner& owner, Transfer& transfer) {
  // Deleting the INCR announcement brings the first chunk; deleting that chunk arrives here with
  // chunksSent at 1 and ends the connection.
  if (owner.mode == HostileMode::VanishMidIncr && transfer.chunksSent == 1) {
    closeFixtureDisplay(owner.display);
    // Null tells stopHostileOwner, once it has joined the thread, that there is nothing left to
    // close.
    owner.display = nullptr;
    owner.disconnected = true;
    return false;
  }
  // Never empty, since a zero-length chunk would end an INCR transfer.
  writeString(owner.display, transfer.requestor, transfer.property, std::string(4096, 'z'));
  XFlush(owner.display);
  ++transfer.chunksSent;
  return true;
}

void run(HostileOwner& owner) {
  Transfer transfer;
  while (!owner.stop) {
    if (transfer.delayed && std::chrono::steady_clock::now() >= transfer.due) {
      writeString(owner.display, transfer.request.requestor, transfer.request.property, owner.bytes);
      notifyRequestor(owner.display, transfer.request, transfer.request.property);
      transfer.delayed = false;
    }
    // XPending comes before poll because events may already sit in Xlib's queue, where the socket
    // no longer shows them. It also flushes pending output.
    if (XPending(owner.display) == 0) {
      pollfd p{ConnectionNumber(owner.display), POLLIN, 0};
      // The 20 ms limit bounds how late an idle loop notices `stop` or a due answer.
      poll(&p, 1, 20);
      continue;
    }
    XEvent e;
    XNextEvent(owner.display, &e);
    // The owner's own writes raise PropertyNotify too, with state PropertyNewValue; only a
    // deletion asks for a chunk.
    if (e.type == SelectionRequest) {
      ++owner.requestsSeen;
      answer(owner, e.xselectionrequest, transfer);
    } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete &&
               e.xproperty.window == transfer.requestor && e.xproperty.atom == transfer.property) {
      // The display is closed by now, so the loop must not touch it again.
      if (!sendChunk(owner, transfer)) return;
    }
  }
}

}  // namespace

void countEscapedXErrors() {
  static std::once_flag once;
  // Once only: setting the handler again would put it above one installed since.
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(fixtureErrorHandler);
  });
}

// A running total for the process, never reset.
int escapedXErrors() { return escaped; }

bool startHostileOwner(HostileOwner& owner, HostileMode mode, std::string bytes) {
  owner.mode = mode;
  owner.bytes = std::move(bytes);
  owner.display = openFixtureDisplay();
  if (owner.display == nullptr) return false;
  owner.window = plainWindow(owner.display);
  Atom clipboard = XInternAtom(owner.display, "CLIPBOARD", False);
  XSetSelectionOwner(owner.display, clipboard, owner.window, CurrentTime);
  // XSetSelectionOwner reports no result, so ownership is read back. The round trip also means the
  // selection is held before the caller goes on.
  if (XGetSelectionOwner(owner.display, clipboard) != owner.window) {
    closeFixtureDisplay(owner.display);
    owner.display = nullptr;
    return false;
  }
  // The thread works on the caller's object, which must stay in place until stopHostileOwner has
  // joined it.
  owner.thread = std::thread(run, std::ref(owner));
  return true;
}

void stopHostileOwner(HostileOwner& owner) {
  owner.stop = true;
  // Joined before the close, so the connection is never closed under a running thread. After a
  // failed start there is no thread to join and no display to close.
  if (owner.thread.joinable()) owner.thread.join();
  if (owner.display != nullptr) closeFixtureDisplay(owner.display);
  owner.display = nullptr;
}

bool sendRequestsForVanishedWindows(const char* selection) {
  Display* d = openFixtureDisplay();
  if (d == nullptr) return false;
  Atom name = XInternAtom(d, selection, False);
  Window owner = XGetSelectionOwner(d, name);
  Atom property = XInternAtom(d, "FIXTURE_PASTE", False);
  // A real request whose requestor is destroyed in the same batch, before
  // the owner can have answered.
  Window gone = plainWindow(d);
  XConvertSelection(d, name, XA_STRING, property, gone, CurrentTime);
  XDestroyWindow(d, gone);
  // A forged request naming another destroyed window, and one naming no
  // property.
  Window forged = plainWindow(d);
  XDestroyWindow(d, forged);
  XSelectionRequestEvent request{};
  request.type = SelectionRequest;
  request.owner = owner;
  request.requestor = forged;
  request.selection = name;
  request.target = XA_STRING;
  request.property = property;
  request.time = CurrentTime;
  if (owner != None) {
    XSendEvent(d, owner, False, 0, reinterpret_cast<XEvent*>(&request));
    // The same event again, now in the obsolete form without a property.
    request.property = None;
    XSendEvent(d, owner, False, 0, reinterpret_cast<XEvent*>(&request));
  }
  // Waits until the server has processed the batch, not until the owner has reacted to it.
  XSync(d, False);
  closeFixtureDisplay(d);
  return owner != None;
}

bool selectionOwned(const char* selection) {
  Display* d = openFixtureDisplay();
  if (d == nullptr) return false;
  bool owned = XGetSelectionOwner(d, XInternAtom(d, selection, False)) != None;
  closeFixtureDisplay(d);
  return owned;
}

std::string pasteWithoutProperty(const char* selection) {
  Display* d = openFixtureDisplay();
  if (d == nullptr) return "";
  Window window = plainWindow(d);
  XConvertSelection(d, XInternAtom(d, selection, False), XA_STRING, None, window, CurrentTime);
  XFlush(d);
  std::string text;
  // At most 100 turns of 10 ms; a turn ends early when other data arrives.
  for (int waited = 0; waited < 1000; waited += 10) {
    XEvent e;
    if (!XCheckTypedWindowEvent(d, window, SelectionNotify, &e)) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 10);
      continue;
    }
    Atom type;
    int format;
    unsigned long items, left;
    unsigned char* data = nullptr;
    // None means the owner refused. The length of 1024 counts 32-bit units, so at most 4096 bytes
    // are read.
    if (e.xselection.property != None &&
        XGetWindowProperty(d, window, e.xselection.property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &items, &left, &data) == Success &&
        data != nullptr && format == 8)
      text.assign(reinterpret_cast<const char*>(data), items);
    // Data may be allocated even when the format is not 8, so it is freed outside the condition.
    if (data != nullptr) XFree(data);
    break;
  }
  closeFixtureDisplay(d);
  return text;
}
