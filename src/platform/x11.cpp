// The X11 backend: one fixed 1024 x 768 window that shows a page through
// MIT-SHM where the server offers it and plain XPutImage otherwise, and the
// keyboard fed from key events into held state and the key buffer.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform.h"
#include "platform/x11_clipboard.h"
#include "base/cp437.h"

namespace {

struct X11State {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Atom wmProtocols = 0, wmDelete = 0;
  XImage* image = nullptr;
  bool shm = false;            // image lives in a shared segment
  XShmSegmentInfo segment = {};
  bool direct = false;         // page pixels can be sent as they are
  std::vector<uint32_t> converted; // the image's data otherwise
  const Page* shown = nullptr;     // repainted on Expose
};

X11State x11;

void resetX11State() { x11 = X11State(); }

// Errors are counted, never fatal: a failed MIT-SHM attach is seen this way.
// One that says our window no longer exists means another client destroyed
// it; the next poll ends the game.
std::atomic<unsigned long> xErrors{0};
std::atomic<bool> windowGone{false};
int countXError(Display* display, XErrorEvent* error) {
  ++xErrors;
  if (display == x11.display && x11.window && error->resourceid == x11.window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable))
    windowGone = true;
  return 0;
}

// Losing the window's own connection ends the game with one clear line;
// other connections (the clipboard bridge's) are left to their own handlers.
[[noreturn]] void lostDisplay() {
  static const char line[] = "quorvane: lost the connection to the X display\n";
  ssize_t ignored = write(2, line, sizeof line - 1);
  (void)ignored;
  _exit(1);
}
int onIOError(Display* display) {
  if (display == x11.display) lostDisplay();
  return 0;
}
void onIOErrorExit(Display*, void*) { lostDisplay(); }

void x11Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

bool hostIsLittleEndian() {
  const uint32_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

std::string latin1Title(const std::string& title) {
  std::string text;
  for (char ch : title) {
    auto code = static_cast<uint8_t>(ch);
    int latin1 = code < 128 ? code : latin1FromCp437(code);
    text += latin1 >= 32 ? static_cast<char>(latin1) : '?';
  }
  return text;
}

std::string utf8Title(const std::string& title) {
  std::string text;
  for (char ch : title) {
    auto code = static_cast<uint8_t>(ch);
    uint32_t u = code < 128 ? code : unicodeFromCp437(code);
    if (u < 0x80) {
      text += static_cast<char>(u);
    } else if (u < 0x800) {
      text += static_cast<char>(0xC0 | u >> 6);
      text += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | u >> 12);
      text += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return text;
}

void x11SetTitle(const std::string& title) {
  if (!x11.display || !x11.window) return;
  XStoreName(x11.display, x11.window, latin1Title(title).c_str());
  std::string utf8 = utf8Title(title);
  XChangeProperty(x11.display, x11.window, XInternAtom(x11.display, "_NET_WM_NAME", False),
                  XInternAtom(x11.display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XFlush(x11.display);
}

bool createWindow(const std::string& title) {
  Display* d = x11.display;
  int screen = DefaultScreen(d);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(d, screen);
  attributes.event_mask =
      KeyPressMask | KeyReleaseMask | FocusChangeMask | ExposureMask | StructureNotifyMask;
  x11.window = XCreateWindow(d, RootWindow(d, screen), 0, 0, screenWidth, screenHeight, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attributes);
  if (!x11.window) return false;
  XSizeHints* size = XAllocSizeHints();
  if (size) {
    size->flags = PSize | PMinSize | PMaxSize;
    size->width = size->min_width = size->max_width = screenWidth;
    size->height = size->min_height = size->max_height = screenHeight;
    XSetWMNormalHints(d, x11.window, size);
    XFree(size);
  }
  XClassHint* hint = XAllocClassHint();
  if (hint) {
    char name[] = "quorvane", className[] = "Quorvane";
    hint->res_name = name;
    hint->res_class = className;
    XSetClassHint(d, x11.window, hint);
    XFree(hint);
  }
  x11.wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
  x11.wmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, x11.window, &x11.wmDelete, 1);
  x11SetTitle(title);
  x11.gc = XCreateGC(d, x11.window, 0, nullptr);
  XSetGraphicsExposures(d, x11.gc, False);
  XMapWindow(d, x11.window);
  XFlush(d);
  return true;
}

// A shared-memory image, or false (leaving nothing behind) when the server
// cannot attach the segment, as over a remote connection.
bool createSharedImage(Visual* visual, int depth) {
  Display* d = x11.display;
  if (!XShmQueryExtension(d)) return false;
  XImage* image = XShmCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                  &x11.segment, screenWidth, screenHeight);
  if (!image) return false;
  bool usable = image->bits_per_pixel == 32 && image->bytes_per_line == screenWidth * 4 &&
                (image->byte_order == LSBFirst) == hostIsLittleEndian();
  x11.segment.shmid = usable ? shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) *
                                                       screenHeight, IPC_CREAT | 0600)
                             : -1;
  if (x11.segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* memory = shmat(x11.segment.shmid, nullptr, 0);
  bool attached = false;
  if (memory != reinterpret_cast<void*>(-1)) {
    x11.segment.shmaddr = image->data = static_cast<char*>(memory);
    x11.segment.readOnly = False;
    unsigned long before = xErrors;
    attached = XShmAttach(d, &x11.segment) && (XSync(d, False), xErrors == before);
  }
  // Marked for removal now, so the segment goes with the last detach.
  shmctl(x11.segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (memory != reinterpret_cast<void*>(-1)) shmdt(memory);
    image->data = nullptr;
    XDestroyImage(image);
    x11.segment = {};
    return false;
  }
  x11.image = image;
  x11.shm = true;
  return true;
}

bool createImage(std::string& error) {
  Display* d = x11.display;
  int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  int depth = DefaultDepth(d, screen);
  if (visual->c_class != TrueColor || (depth != 24 && depth != 32)) {
    error = "the X display needs a 24- or 32-bit TrueColor visual";
    return false;
  }
  if (!createSharedImage(visual, depth)) {
    x11.image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             screenWidth, screenHeight, 32, 0);
    if (!x11.image) {
      error = "cannot create an image for the X display";
      return false;
    }
    // Our pixels are in host order; Xlib swaps them for the server if needed.
    x11.image->byte_order = hostIsLittleEndian() ? LSBFirst : MSBFirst;
  }
  XImage* image = x11.image;
  x11.direct = image->bits_per_pixel == 32 && image->bytes_per_line == screenWidth * 4 &&
               image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
               image->blue_mask == 0xFF;
  if (!x11.direct && !x11.shm) {
    x11.converted.assign(static_cast<size_t>(image->bytes_per_line) * screenHeight / 4 + 1, 0);
    image->data = reinterpret_cast<char*>(x11.converted.data());
  }
  return true;
}

void closeImage() {
  if (!x11.image) return;
  if (x11.shm) {
    XShmDetach(x11.display, &x11.segment);
    XSync(x11.display, False);
    shmdt(x11.segment.shmaddr);
  }
  x11.image->data = nullptr; // never owned by Xlib
  XDestroyImage(x11.image);
  x11.image = nullptr;
}

void x11Close() {
  if (!x11.display) return;
  closeImage();
  if (x11.gc) XFreeGC(x11.display, x11.gc);
  if (x11.window) XDestroyWindow(x11.display, x11.window);
  Display* d = x11.display;
  resetX11State();
  XCloseDisplay(d);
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
  static bool threadsReady = XInitThreads() != 0;
  (void)threadsReady;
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
  windowGone = false;
  XSetErrorHandler(countXError);
  XSetIOErrorHandler(onIOError);
  XSetIOErrorExitHandler(x11.display, onIOErrorExit, nullptr);
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(x11.display, True, &detectable);
  if (!createImage(error) || !createWindow(title)) {
    if (error.empty()) error = "cannot create the window";
    x11Close();
    return false;
  }
  return true;
}

// Pixels as the visual wants them, for the rare server whose layout differs.
void convertPage(const Page& page) {
  XImage* image = x11.image;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      uint32_t p = page.pixels[static_cast<size_t>(y) * screenWidth + x];
      auto scale = [](uint32_t channel, unsigned long mask) {
        if (!mask) return 0ul;
        int shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        return (static_cast<unsigned long>(channel) * (mask >> shift) / 255) << shift;
      };
      XPutPixel(image, x, y,
                scale(p >> 16 & 0xFF, image->red_mask) | scale(p >> 8 & 0xFF, image->green_mask) |
                    scale(p & 0xFF, image->blue_mask));
    }
}

void x11Present(const Page& page) {
  if (!x11.display || !x11.window || page.pixels.size() != static_cast<size_t>(screenWidth) * screenHeight)
    return;
  x11.shown = &page;
  if (x11.shm) {
    if (x11.direct) std::memcpy(x11.image->data, page.pixels.data(), page.pixels.size() * 4);
    else convertPage(page);
    XShmPutImage(x11.display, x11.window, x11.gc, x11.image, 0, 0, 0, 0, screenWidth,
                 screenHeight, False);
    XSync(x11.display, False); // the segment is rewritten by the next frame
    return;
  }
  if (x11.direct) x11.image->data = reinterpret_cast<char*>(const_cast<uint32_t*>(page.pixels.data()));
  else convertPage(page);
  XPutImage(x11.display, x11.window, x11.gc, x11.image, 0, 0, 0, 0, screenWidth, screenHeight);
  if (x11.direct) x11.image->data = nullptr;
  XFlush(x11.display);
}

// Keys with no set-1 code of their own in the X keycode (keycode - 8 is the
// Linux input code, which equals the set-1 code only for the main block).
int extendedScanCode(KeySym sym) {
  switch (sym) {
  case XK_Up: case XK_KP_Up: return KeyUp;
  case XK_Left: case XK_KP_Left: return KeyLeft;
  case XK_Right: case XK_KP_Right: return KeyRight;
  case XK_Down: case XK_KP_Down: return KeyDown;
  case XK_Home: case XK_KP_Home: return 71;
  case XK_Prior: case XK_KP_Prior: return 73;
  case XK_End: case XK_KP_End: return 79;
  case XK_Next: case XK_KP_Next: return 81;
  case XK_Insert: case XK_KP_Insert: return 82;
  case XK_Delete: case XK_KP_Delete: return 83;
  case XK_F11: return 87;
  case XK_F12: return 88;
  default:
    if (sym >= XK_F1 && sym <= XK_F10) return KeyF1 + static_cast<int>(sym - XK_F1);
    return -1;
  }
}

int heldScanCode(XKeyEvent& event) {
  KeySym sym = XLookupKeysym(&event, 0);
  switch (sym) {
  case XK_Control_L: case XK_Control_R: return KeyCtrl;
  case XK_Shift_L: return KeyLeftShift;
  case XK_Shift_R: return KeyRightShift;
  case XK_KP_Enter: return KeyEnter;
  case XK_Alt_R: return 56;
  default: break;
  }
  int code = extendedScanCode(sym);
  if (code >= 0) return code;
  int inputCode = static_cast<int>(event.keycode) - 8;
  return inputCode >= 1 && inputCode <= 88 ? inputCode : -1;
}

// The keyboard lookup turns Ctrl+3 and Ctrl+[ into ESC, and other Ctrl
// chords into control characters the game would take for Enter, Backspace or
// Tab; the game's Ctrl shortcuts are polled by scan code instead, so a chord
// posts no character, only the flag that ends a shortcut's pause.
void keyPressed(XKeyEvent& event) {
  setKeyHeld(heldScanCode(event), true);
  char text[32];
  KeySym sym = NoSymbol;
  int length = XLookupString(&event, text, sizeof text, &sym, nullptr);
  int extended = extendedScanCode(sym);
  if (extended >= 0) {
    postKey(extendedKey(extended));
    return;
  }
  if (length > 0 && (event.state & ControlMask)) {
    markKeyPosted();
    return;
  }
  for (int i = 0; i < length; ++i) {
    int code = cp437FromLatin1(static_cast<uint8_t>(text[i]));
    if (code == 27 && sym != XK_Escape) continue; // Escape only from its own key
    if (code >= 0) postKey(std::string(1, static_cast<char>(code)));
  }
}

void handleEvent(XEvent& event) {
  switch (event.type) {
  case KeyPress: keyPressed(event.xkey); break;
  case KeyRelease: setKeyHeld(heldScanCode(event.xkey), false); break;
  case FocusOut: releaseAllKeys(); break;
  case Expose:
    if (event.xexpose.count == 0 && x11.shown) x11Present(*x11.shown);
    break;
  case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
  case DestroyNotify:
    if (event.xdestroywindow.window == x11.window) windowGone = true;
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
  if (windowGone && x11.window) {
    x11.window = 0;
    postKey(extendedKey(KeyWindowClose));
  }
}


} // namespace

const PlatformBackend& x11Backend() {
  static const PlatformBackend backend{"x11",           x11Open,         x11SetTitle,
                                       x11Present,      x11Poll,         x11Close,
                                       monotonicWallClock, x11Sleep,     x11ClipboardGet,
                                       x11ClipboardSet, x11ClipboardShutdown};
  return backend;
}
