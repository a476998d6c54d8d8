// The X11 window: its title, its size at the chosen scale cut to the work
// area, fullscreen (asked of the window manager where one offers it, done by
// hand otherwise), and the picture's place after every change of size.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <ctime>

#include "base/cp437.h"
#include "base/utf8.h"
#include "platform/x11/state.h"

namespace {

// CP437 title to Latin-1 for the old WM_NAME property. A character without a Latin-1 match and a
// control byte both become '?', so no NUL is left to cut the string short at c_str().
std::string latin1Title(const std::string& title) {
  std::string text;
  for (char ch : title) {
    auto code = static_cast<uint8_t>(ch);
    int latin1 = code < 128 ? code : latin1FromCp437(code);
    text += latin1 >= 32 ? static_cast<char>(latin1) : '?';
  }
  return text;
}

// Unlike latin1Title, this passes codes below 128 through unchanged, control bytes included; its
// caller hands over the length, so nothing depends on a terminator.
std::string utf8Title(const std::string& title) {
  std::string text;
  for (char ch : title) {
    auto code = static_cast<uint8_t>(ch);
    appendUtf8(text, code < 128 ? code : unicodeFromCp437(code));
  }
  return text;
}

Atom atom(const char* name) { return XInternAtom(x11.display, name, False); }

// Up to `count` 32-bit items of a window property of the given type.
std::vector<unsigned long> cardinals(Window window, Atom property, Atom type, long count) {
  Atom actual;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Xlib delivers 32-bit property items as an array of longs, 8 bytes each on a 64-bit system,
  // hence the cast to unsigned long. A missing property, or one of another type or format, yields
  // an empty vector.
  if (XGetWindowProperty(x11.display, window, property, 0, count, False, type, &actual, &format,
                         &items, &after, &data) == Success &&
      data && format == 32 && actual == type)
    values.assign(reinterpret_cast<unsigned long*>(data),
                  reinterpret_cast<unsigned long*>(data) + items);
  if (data) XFree(data);
  return values;
}

// The work area a window manager publishes, the whole screen without one.
void workArea(int& width, int& height) {
  int screen = DefaultScreen(x11.display);
  width = DisplayWidth(x11.display, screen);
  height = DisplayHeight(x11.display, screen);
  std::vector<unsigned long> area =
      cardinals(RootWindow(x11.display, screen), atom("_NET_WORKAREA"), XA_CARDINAL, 4);
  // The property holds x, y, width and height for each desktop; the four items read are the first
  // desktop's, and only its size is used.
  if (area.size() == 4 && area[2] > 0 && area[3] > 0) {
    width = static_cast<int>(area[2]);
    height = static_cast<int>(area[3]);
  }
}

// The window manager that is running (its check window names itself), or 0.
Window runningManager() {
  Window root = DefaultRootWindow(x11.display);
  Atom check = atom("_NET_SUPPORTING_WM_CHECK");
  std::vector<unsigned long> wm = cardinals(root, check, XA_WINDOW, 1);
  if (wm.empty() || cardinals(wm[0], check, XA_WINDOW, 1) != wm) return 0;
  return static_cast<Window>(wm[0]);
}

// The frame a running window manager will put around the window, asked of
// it before the window is mapped; a bounded wait, none without a manager.
void frameExtents(int& across, int& down) {
  across = down = 0;
  if (!runningManager()) return;
  Atom extents = atom("_NET_FRAME_EXTENTS");
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x11.window;
  event.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
  event.xclient.format = 32;
  XSendEvent(x11.display, DefaultRootWindow(x11.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  for (int wait = 0; wait < 50; ++wait) {
    std::vector<unsigned long> frame = cardinals(x11.window, extents, XA_CARDINAL, 4);
    if (frame.size() == 4) {
      across = static_cast<int>(frame[0] + frame[1]);
      down = static_cast<int>(frame[2] + frame[3]);
      return;
    }
    timespec pause{0, 10000000L};
    nanosleep(&pause, nullptr);
  }
}

// A window manager that is running (its check window names itself) and
// lists the fullscreen state among those it supports.
bool managerOffersFullscreen() {
  Window root = DefaultRootWindow(x11.display);
  if (!runningManager()) return false;
  Atom wanted = atom("_NET_WM_STATE_FULLSCREEN");
  for (unsigned long a : cardinals(root, atom("_NET_SUPPORTED"), XA_ATOM, 4096))
    if (a == wanted) return true;
  return false;
}

// Pinned at the windowed size; free in fullscreen, where a window manager
// may refuse the state to a window that cannot change size.
void setSizeHints(bool pinned) {
  XSizeHints* size = XAllocSizeHints();
  if (!size) return;
  size->flags = PSize;
  size->width = x11.windowedWidth;
  size->height = x11.windowedHeight;
  if (pinned) {
    size->flags |= PMinSize | PMaxSize;
    size->min_width = size->max_width = size->width;
    size->min_height = size->max_height = size->height;
  }
  XSetWMNormalHints(x11.display, x11.window, size);
  XFree(size);
}

void askManager(bool on) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x11.window;
  event.xclient.message_type = atom("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0; // add, remove
  event.xclient.data.l[1] = static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN"));
  event.xclient.data.l[3] = 1; // from a normal application
  // A mapped window's state is changed by a message to the root window; these two masks are what
  // bring it to the window manager.
  XSendEvent(x11.display, DefaultRootWindow(x11.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void fullscreenByHand(bool on) {
  Display* d = x11.display;
  if (on) {
    Window child;
    XTranslateCoordinates(d, x11.window, DefaultRootWindow(d), 0, 0, &x11.windowedX,
                          &x11.windowedY, &child);
    int screen = DefaultScreen(d);
    XMoveResizeWindow(d, x11.window, 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                      static_cast<unsigned>(DisplayHeight(d, screen)));
  } else {
    XMoveResizeWindow(d, x11.window, x11.windowedX, x11.windowedY,
                      static_cast<unsigned>(x11.windowedWidth), static_cast<unsigned>(x11.windowedHeight));
  }
}

// Fullscreen fills the screen; a window keeps whole scales.
void placePicture() {
  PictureLayout layout = x11.fullscreen
                             ? fillPicture(x11.width, x11.height, platform.display.wholePixels)
                             : fitPicture(x11.width, x11.height);
  bool moved = layout.scale != x11.layout.scale || layout.x != x11.layout.x || layout.y != x11.layout.y ||
               layout.width != x11.layout.width || layout.height != x11.layout.height;
  x11.layout = layout;
  if (moved) repaint();
}

void setFullscreen(bool on) {
  x11.fullscreen = on;
  placePicture();
  if (on) {
    x11.wmFullscreen = managerOffersFullscreen();
    setSizeHints(false);
  }
  if (x11.wmFullscreen) askManager(on);
  else fullscreenByHand(on);
  if (!on) setSizeHints(true);
  XFlush(x11.display);
}

// The windowed size in the work area less the frame; a scale asked for that
// does not fit is cut, and the notice says so.
void chooseWindowedSize() {
  int areaWidth, areaHeight, frameAcross, frameDown;
  workArea(areaWidth, areaHeight);
  frameExtents(frameAcross, frameDown);
  areaWidth -= frameAcross, areaHeight -= frameDown;
  const int requested = platform.display.scale;
  WindowSize size = windowSize(requested, areaWidth, areaHeight);
  x11.windowedWidth = size.width, x11.windowedHeight = size.height;
  if (size.cut)
    platform.display.notice = "--scale " + std::to_string(requested) + " does not fit the work area of " +
                              std::to_string(areaWidth) + " x " + std::to_string(areaHeight) +
                              ": the window is " + std::to_string(size.width) + " x " +
                              std::to_string(size.height);
}

} // namespace

// Sets the title twice, as Latin-1 for older managers and as UTF-8 for those that read
// _NET_WM_NAME. It does nothing until x11.window is set, so createWindow calls it after creating
// the window.
void x11SetTitle(const std::string& title) {
  if (!x11.display || !x11.window) return;
  XStoreName(x11.display, x11.window, latin1Title(title).c_str());
  std::string utf8 = utf8Title(title);
  XChangeProperty(x11.display, x11.window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XFlush(x11.display);
}

bool createWindow(const std::string& title) {
  Display* d = x11.display;
  int screen = DefaultScreen(d);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0; // black in every TrueColor visual
  attributes.border_pixel = 0;
  attributes.colormap = x11.colormap;
  attributes.event_mask =
      KeyPressMask | KeyReleaseMask | FocusChangeMask | ExposureMask | StructureNotifyMask;
  const unsigned long mask = CWBackPixel | CWEventMask | (x11.colormap ? CWBorderPixel | CWColormap : 0);
  x11.window = XCreateWindow(d, RootWindow(d, screen), 0, 0, screenWidth, screenHeight, 0, x11.depth,
                             InputOutput, x11.visual, mask, &attributes);
  if (!x11.window) return false;
  chooseWindowedSize();
  x11.width = x11.windowedWidth;
  x11.height = x11.windowedHeight;
  XResizeWindow(d, x11.window, static_cast<unsigned>(x11.width), static_cast<unsigned>(x11.height));
  x11.layout = fitPicture(x11.width, x11.height);
  setSizeHints(true);
  XClassHint* hint = XAllocClassHint();
  if (hint) {
    char name[] = "quorvane", className[] = "Quorvane";
    hint->res_name = name;
    hint->res_class = className;
    XSetClassHint(d, x11.window, hint);
    XFree(hint);
  }
  x11.wmProtocols = atom("WM_PROTOCOLS");
  x11.wmDelete = atom("WM_DELETE_WINDOW");
  XSetWMProtocols(d, x11.window, &x11.wmDelete, 1);
  x11SetTitle(title);
  x11.gc = XCreateGC(d, x11.window, 0, nullptr);
  XSetGraphicsExposures(d, x11.gc, False);
  bool managed = platform.display.fullscreen && managerOffersFullscreen();
  if (managed) { // asked for before the window is mapped, as managers expect
    Atom state = atom("_NET_WM_STATE_FULLSCREEN");
    XChangeProperty(d, x11.window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), 1);
    setSizeHints(false);
    x11.fullscreen = x11.wmFullscreen = true;
  }
  XMapWindow(d, x11.window);
  if (platform.display.fullscreen && !managed) setFullscreen(true);
  XFlush(d);
  return true;
}

// Flips the state last asked for, not one confirmed by the manager.
void toggleFullscreen() {
  if (x11.display && x11.window) setFullscreen(!x11.fullscreen);
}

void windowConfigured(int width, int height) {
  if (width == x11.width && height == x11.height) return;
  x11.width = width;
  x11.height = height;
  placePicture();
}
