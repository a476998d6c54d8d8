// Copy and paste through the X selections. Every operation opens its own X
// connection; every offer is served by its own thread and connection, so a
// slow, hostile or vanished peer never touches the game window.
#include "platform/x11/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/cp437.h"
#include "platform/x11/errors.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int answerWaitMs = 1000;        // for each answer or chunk of a paste
constexpr int transferLimitMs = 5000;     // for a whole incremental paste, and a whole
                                          // paste in the background
constexpr int servePollMs = 100;          // how soon a serving thread sees a stop
constexpr int startWaitMs = 3000;         // for a new serving thread to own its selection
constexpr size_t pasteLimit = 64 * 1024;  // bytes kept of a paste
constexpr char propertyName[] = "QUORVANE_SELECTION_TEXT";

// ---- X connections --------------------------------------------------------

// One connection of the bridge. It must not move once open: Xlib holds its
// address for the I/O error exit handler.
struct Connection {
  Display* display = nullptr;
  Window window = None;             // the private window
  std::atomic<bool> broken{false};  // set by Xlib's I/O error exit handler

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool usable() const { return display != nullptr && !broken; }
};

// Returning from here keeps Xlib from ending the process; the owner of the
// connection sees `broken` and stops using it.
void markBroken(Display*, void* connection) {
  static_cast<Connection*>(connection)->broken = true;
}

// Opens the display named by the environment and an unmapped 1 x 1 private
// window that hears its own property changes. Its errors (a requestor window
// that vanished, a forged request) are the bridge's own: the process's
// handlers (errors.h) keep them from everyone else's.
bool openConnection(Connection& c) {
  installXlibHandlers();
  c.display = XOpenDisplay(nullptr);
  if (c.display == nullptr) return false;
  if (!watchBridgeConnection(c.display)) {
    XCloseDisplay(c.display);
    c.display = nullptr;
    return false;
  }
  XSetIOErrorExitHandler(c.display, markBroken, &c);
  Window root = RootWindow(c.display, DefaultScreen(c.display));
  c.window = XCreateSimpleWindow(c.display, root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(c.display, c.window, PropertyChangeMask);
  return !c.broken;
}

// Closing also destroys the window and gives up what it owned.
void closeConnection(Connection& c) {
  if (c.display == nullptr) return;
  XCloseDisplay(c.display);
  forgetBridgeConnection(c.display);
  c.display = nullptr;
}

int millisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

bool stopping(); // the bridge is shutting down

// The next event before the deadline; false on time-out, a broken
// connection or a shutdown. Never blocks in Xlib without a bound.
bool nextEvent(Connection& c, XEvent& event, Clock::time_point deadline) {
  for (;;) {
    if (!c.usable() || stopping()) return false;
    if (XPending(c.display) > 0 && !c.broken) {
      XNextEvent(c.display, &event);
      return true;
    }
    if (c.broken) return false;
    int left = millisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd wake{ConnectionNumber(c.display), POLLIN, 0};
    poll(&wake, 1, std::min(left, servePollMs));
  }
}

bool isPropertyNews(const XEvent& e, const Connection& c, Atom property) {
  return e.type == PropertyNotify && e.xproperty.window == c.window &&
         e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
}

// A server time from a zero-length append to the private window, for
// XSetSelectionOwner; CurrentTime if the server does not say in time.
Time serverTime(Connection& c, Atom property) {
  XChangeProperty(c.display, c.window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(c.display);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerWaitMs);
  XEvent e;
  while (nextEvent(c, e, deadline))
    if (isPropertyNews(e, c, property)) return e.xproperty.time;
  return CurrentTime;
}

Atom selectionAtom(Display* display, int selection) {
  if (selection == selectionPrimary) return XA_PRIMARY;
  if (selection == selectionSecondary) return XA_SECONDARY;
  return XInternAtom(display, "CLIPBOARD", False);
}

// ---- Text -----------------------------------------------------------------

std::string_view uptoNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// ---- Bridge state ---------------------------------------------------------

// One serving thread. Nodes never move (a list), so the thread may write
// its own flags while the main thread walks the list.
struct Server {
  int selection = 0;
  std::thread thread;
  std::atomic<bool> finished{false};
};

// A paste asked for on a thread of its own, so that no frame waits for the
// owner. The thread writes `bytes` and `answered`, then sets `finished`; the
// main thread reads them only after that, and joins it.
struct PendingPaste {
  int selection = 0;
  std::thread thread;
  std::atomic<bool> finished{false};
  std::string bytes;
  bool answered = true; // false: the owner said nothing within the bound
};

// The bridge's record. The main thread owns it and starts and joins the
// serving threads; they reach only the fields under `lock`, stopServing and
// their own Server node.
struct ClipboardState {
  // Main thread only
  std::optional<std::string> receivedText;
  std::list<Server> servers;  // every thread started and not yet joined
  std::unique_ptr<PendingPaste> paste; // none when no paste is under way

  // Shared with the serving threads, under `lock`
  std::mutex lock;
  std::optional<std::string> offeredText[4];  // [1..3], Latin-1
  Window servingWindow[4] = {};               // [s]: the window now owning s

  std::atomic<bool> stopServing{false};
};
// Never destroyed, so that a process that ends without shutdownClipboard
// (the game window's connection lost, say) does not abort on a joinable
// thread; the serving threads simply end with it.
ClipboardState& clip = *new ClipboardState;

bool stopping() { return clip.stopServing; }

void joinFinishedServers() {
  for (auto it = clip.servers.begin(); it != clip.servers.end();) {
    if (it->finished) {
      it->thread.join();
      it = clip.servers.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- Pasting --------------------------------------------------------------

struct PropertyShape {
  Atom type = None; // None: no such property
  int format = 0;
  unsigned long size = 0; // bytes
};

// A zero-length read gives a property's type, format and size.
bool readShape(Connection& c, Atom property, PropertyShape& shape) {
  unsigned long items = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(c.display, c.window, property, 0, 0, False, AnyPropertyType,
                                  &shape.type, &shape.format, &items, &shape.size, &data);
  if (data != nullptr) XFree(data);
  return status == Success && !c.broken;
}

// Appends an 8-bit property's bytes to `out`, keeping at most pasteLimit in
// all; false when the property is missing or not 8-bit. Leaves it in place.
bool appendProperty(Connection& c, Atom property, std::string& out, unsigned long& size) {
  PropertyShape shape;
  if (!readShape(c, property, shape) || shape.type == None || shape.format != 8) return false;
  size = shape.size;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = shape.size;
  unsigned char* data = nullptr;
  size_t room = pasteLimit - std::min(out.size(), pasteLimit);
  size_t want = std::min<size_t>(left, room);
  if (want == 0) return true;
  int status = XGetWindowProperty(c.display, c.window, property, 0,
                                  static_cast<long>((want + 3) / 4), False, AnyPropertyType,
                                  &type, &format, &items, &left, &data);
  bool ok = status == Success && !c.broken && data != nullptr && format == 8;
  if (ok) out.append(reinterpret_cast<const char*>(data), std::min<size_t>(items, want));
  if (data != nullptr) XFree(data);
  return ok;
}

// Reads an incremental transfer to its zero-length end: each deletion of the
// property asks the owner for the next chunk.
bool readIncremental(Connection& c, Atom property, std::string& out, bool& answered) {
  Clock::time_point limit = Clock::now() + std::chrono::milliseconds(transferLimitMs);
  for (;;) {
    XDeleteProperty(c.display, c.window, property);
    XFlush(c.display);
    Clock::time_point deadline =
        std::min(limit, Clock::now() + std::chrono::milliseconds(answerWaitMs));
    XEvent e;
    do {
      if (!nextEvent(c, e, deadline)) {
        answered = c.broken;
        return false;
      }
    } while (!isPropertyNews(e, c, property));
    unsigned long size = 0;
    if (!appendProperty(c, property, out, size)) return false;
    if (size == 0) return true;
  }
}

// Asks the owner for the selection as STRING and reads its answer, waiting
// at most firstAnswerMs for the first. `answered` turns false when the owner
// (not the connection) ran out of time.
bool fetchSelection(Connection& c, Atom selection, std::string& out, int firstAnswerMs,
                    bool& answered) {
  Atom property = XInternAtom(c.display, propertyName, False);
  XConvertSelection(c.display, selection, XA_STRING, property, c.window, CurrentTime);
  XFlush(c.display);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(firstAnswerMs);
  XEvent e;
  do {
    if (!nextEvent(c, e, deadline)) {
      answered = c.broken;
      return false;
    }
  } while (e.type != SelectionNotify || e.xselection.requestor != c.window ||
           e.xselection.selection != selection);
  if (e.xselection.property != property) return false;  // refused

  PropertyShape shape;
  if (!readShape(c, property, shape)) return false;
  bool ok;
  if (shape.type == XInternAtom(c.display, "INCR", False)) {
    ok = readIncremental(c, property, out, answered);
  } else {
    unsigned long size = 0;
    ok = appendProperty(c, property, out, size);
  }
  if (c.usable()) XDeleteProperty(c.display, c.window, property);
  return ok;
}

// ---- Serving --------------------------------------------------------------

void answerRequest(Connection& c, const XSelectionRequestEvent& request, int selection,
                   Atom selectionName, Atom targets) {
  XSelectionEvent answer{};
  answer.type = SelectionNotify;
  answer.display = request.display;
  answer.requestor = request.requestor;
  answer.selection = request.selection;
  answer.target = request.target;
  answer.time = request.time;
  answer.property = None;
  // Obsolete clients name no property: the target serves as one.
  Atom property = request.property != None ? request.property : request.target;
  if (request.selection == selectionName && request.target == XA_STRING) {
    std::string text;
    {
      std::lock_guard<std::mutex> hold(clip.lock);
      if (clip.offeredText[selection]) text = *clip.offeredText[selection];
    }
    XChangeProperty(c.display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    answer.property = property;
  } else if (request.selection == selectionName && request.target == targets) {
    long atoms[2] = {static_cast<long>(targets), static_cast<long>(XA_STRING)};
    XChangeProperty(c.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), 2);
    answer.property = property;
  }
  XSendEvent(c.display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
  XFlush(c.display);
}

// Owns the selection and answers for it until it is taken over, the bridge
// stops or the connection breaks. `owned` hears whether it got the selection.
void runServer(int selection, std::promise<bool>& owned) {
  Connection c;
  if (!openConnection(c)) {
    closeConnection(c);
    owned.set_value(false);
    return;
  }
  Atom name = selectionAtom(c.display, selection);
  Atom targets = XInternAtom(c.display, "TARGETS", False);
  Atom property = XInternAtom(c.display, propertyName, False);
  XSetSelectionOwner(c.display, name, c.window, serverTime(c, property));
  bool owner = c.usable() && XGetSelectionOwner(c.display, name) == c.window && !c.broken;
  if (owner) {
    std::lock_guard<std::mutex> hold(clip.lock);
    clip.servingWindow[selection] = c.window;
  }
  owned.set_value(owner);
  while (owner && !clip.stopServing) {
    XEvent e;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(servePollMs);
    if (!nextEvent(c, e, deadline)) {
      if (c.broken) break;
      continue;
    }
    if (e.type == SelectionClear && e.xselectionclear.selection == name) break;
    if (e.type == SelectionRequest) answerRequest(c, e.xselectionrequest, selection, name, targets);
  }
  {
    std::lock_guard<std::mutex> hold(clip.lock);
    if (clip.servingWindow[selection] == c.window) clip.servingWindow[selection] = None;
  }
  closeConnection(c);
}

// The selection's bytes on a connection of the caller's thread.
std::string fetchText(int selection, int firstAnswerMs, bool& answered) {
  answered = true;
  Connection c;
  if (!openConnection(c)) {
    closeConnection(c);
    return {};
  }
  std::string bytes;
  Atom name = selectionAtom(c.display, selection);
  Window owner = XGetSelectionOwner(c.display, name);
  if (c.usable() && owner != None && !fetchSelection(c, name, bytes, firstAnswerMs, answered))
    bytes.clear();
  closeConnection(c);
  return bytes;
}

void joinPaste() {
  if (clip.paste && clip.paste->thread.joinable()) clip.paste->thread.join();
  clip.paste.reset();
}

}  // namespace

// ---- Interface ------------------------------------------------------------

std::string x11ClipboardGet(int selection) {
  clip.receivedText.reset();
  bool answered = true;
  const std::string bytes = fetchText(selection, answerWaitMs, answered);
  clip.receivedText = cp437FromPaste(uptoNul(bytes));
  return *clip.receivedText;
}

bool x11PasteStart(int selection) {
  if (clip.paste) return false;
  clip.paste = std::make_unique<PendingPaste>();
  PendingPaste* paste = clip.paste.get();
  paste->selection = selection;
  try {
    paste->thread = std::thread([paste] {
      paste->bytes = fetchText(paste->selection, transferLimitMs, paste->answered);
      paste->finished = true;
    });
  } catch (const std::system_error&) {
    // No thread to spare: asked here, bounded all the same.
    paste->bytes = fetchText(selection, answerWaitMs, paste->answered);
    paste->finished = true;
  }
  return true;
}

int x11PasteTake(std::string& text) {
  if (!clip.paste) return int(PasteResult::NoPaste);
  if (!clip.paste->finished) return int(PasteResult::Waiting);
  const bool answered = clip.paste->answered;
  const std::string bytes = std::move(clip.paste->bytes);
  joinPaste();
  clip.receivedText = cp437FromPaste(uptoNul(bytes));
  text = *clip.receivedText;
  return int(answered ? PasteResult::Done : PasteResult::NoAnswer);
}

int x11ClipboardSet(const std::string& text, int selection) {
  if (selection < selectionPrimary || selection > selectionClipboard) selection = selectionClipboard;
  std::string_view line = uptoNul(text);
  if (line.empty()) return 0;
  {
    std::lock_guard<std::mutex> hold(clip.lock);
    clip.offeredText[selection] = latin1FromCp437Text(line);
  }
  joinFinishedServers();
  std::promise<bool> owned;
  std::future<bool> answer = owned.get_future();
  Server& server = clip.servers.emplace_back();
  server.selection = selection;
  try {
    server.thread = std::thread([&server, selection, promise = std::move(owned)]() mutable {
      runServer(selection, promise);
      server.finished = true;
    });
  } catch (const std::system_error&) {
    clip.servers.pop_back();
    return 0;
  }
  if (answer.wait_for(std::chrono::milliseconds(startWaitMs)) != std::future_status::ready) return 0;
  return answer.get() ? 1 : 0;
}

bool releaseSelections() {
  Window windows[4];
  {
    std::lock_guard<std::mutex> hold(clip.lock);
    std::copy(std::begin(clip.servingWindow), std::end(clip.servingWindow), windows);
  }
  Connection c;
  if (!openConnection(c)) {
    closeConnection(c);
    return false;
  }
  // Under a grab, so that a selection another program has just taken is
  // never given up on its behalf.
  XGrabServer(c.display);
  for (int s = selectionPrimary; s <= selectionClipboard; ++s) {
    Atom name = selectionAtom(c.display, s);
    if (windows[s] != None && XGetSelectionOwner(c.display, name) == windows[s])
      XSetSelectionOwner(c.display, name, None, CurrentTime);
  }
  XUngrabServer(c.display);
  closeConnection(c);
  return true;
}

void x11ClipboardShutdown() {
  clip.stopServing = true;
  releaseSelections();
  // Every serving thread looks at stopServing at least every servePollMs, so
  // these joins are bounded even when the selections could not be released.
  for (Server& server : clip.servers)
    if (server.thread.joinable()) server.thread.join();
  clip.servers.clear();
  joinPaste(); // its waits, too, look at stopServing
  clip.receivedText.reset();
  {
    std::lock_guard<std::mutex> hold(clip.lock);
    for (auto& text : clip.offeredText) text.reset();
    for (Window& w : clip.servingWindow) w = None;
  }
  clip.stopServing = false;  // back to the start-up state
}

int clipboardServersRunning() {
  int running = 0;
  for (const Server& server : clip.servers) running += server.finished ? 0 : 1;
  return running;
}
