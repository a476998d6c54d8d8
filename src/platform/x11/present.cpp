// The X11 present: a 1024 x 768 page goes to the server through MIT-SHM where
// it offers it and plain XPutImage otherwise, and is enlarged to the layout's
// scale in the server (RENDER, nearest filter) or, without RENDER, on the
// client in bands of scaled rows; a picture of any other size is resampled on
// the client. The visual is a 24- or 32-bit TrueColor one where the server
// has one, else a 15- or 16-bit one, the page converted to its pixels.
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/draw.h"
#include "platform/x11/errors.h"
#include "platform/x11/state.h"

namespace {

bool hostIsLittleEndian() {
  const uint32_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// A shared-memory image, or null (leaving nothing behind) when the server
// cannot attach the segment, as over a remote connection.
XImage* createSharedImage(int width, int height, XShmSegmentInfo& segment) {
  Display* d = x11.display;
  if (!XShmQueryExtension(d)) return nullptr;
  XImage* image = XShmCreateImage(d, x11.visual, static_cast<unsigned>(x11.depth), ZPixmap,
                                  nullptr, &segment, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
  if (!image) return nullptr;
  bool usable = (image->bits_per_pixel == 32 || image->bits_per_pixel == 16) &&
                (image->byte_order == LSBFirst) == hostIsLittleEndian();
  segment.shmid = usable ? shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) *
                                                   static_cast<size_t>(height), IPC_CREAT | 0600)
                         : -1;
  if (segment.shmid < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  void* memory = shmat(segment.shmid, nullptr, 0);
  bool attached = false;
  if (memory != reinterpret_cast<void*>(-1)) {
    segment.shmaddr = image->data = static_cast<char*>(memory);
    segment.readOnly = False;
    unsigned long before = xErrorCount();
    attached = XShmAttach(d, &segment) && (XSync(d, False), xErrorCount() == before);
  }
  // Marked for removal now, so the segment goes with the last detach.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (memory != reinterpret_cast<void*>(-1)) shmdt(memory);
    image->data = nullptr;
    XDestroyImage(image);
    segment = {};
    return nullptr;
  }
  return image;
}

void destroySharedImage(XImage*& image, XShmSegmentInfo& segment) {
  if (!image) return;
  XShmDetach(x11.display, &segment);
  XSync(x11.display, False);
  shmdt(segment.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
  image = nullptr;
  segment = {};
}

// An image whose data the caller points at its own memory.
XImage* createPlainImage(int width, int height) {
  XImage* image = XCreateImage(x11.display, x11.visual, static_cast<unsigned>(x11.depth), ZPixmap,
                               0, nullptr, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, 0);
  // Our pixels are in host order; Xlib swaps them for the server if needed.
  if (image) image->byte_order = hostIsLittleEndian() ? LSBFirst : MSBFirst;
  return image;
}

void destroyPlainImage(XImage*& image) {
  if (!image) return;
  image->data = nullptr; // never owned by Xlib
  XDestroyImage(image);
  image = nullptr;
}

// `width` page-form pixels in the image's pixel format, at (x, row) of the image.
void packRow(const uint32_t* in, int width, XImage* image, int row, int x0 = 0) {
  char* line = image->data + static_cast<size_t>(row) * static_cast<size_t>(image->bytes_per_line) +
               static_cast<size_t>(x0) * static_cast<size_t>(image->bits_per_pixel / 8);
  if (x11.direct) {
    std::memcpy(line, in, static_cast<size_t>(width) * 4);
    return;
  }
  auto pixel = [](uint32_t p) {
    uint32_t value = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t channel = p >> (16 - 8 * c) & 0xFF, bits = static_cast<uint32_t>(x11.channelBits[c]);
      value |= (bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits)) << x11.channelShift[c];
    }
    return value;
  };
  const bool hostOrder = (image->byte_order == LSBFirst) == hostIsLittleEndian();
  if (hostOrder && image->bits_per_pixel == 16) {
    for (int x = 0; x < width; ++x) {
      const auto value = static_cast<uint16_t>(pixel(in[x]));
      std::memcpy(line + 2 * x, &value, 2);
    }
  } else if (hostOrder && image->bits_per_pixel == 32) {
    for (int x = 0; x < width; ++x) {
      const uint32_t value = pixel(in[x]);
      std::memcpy(line + 4 * x, &value, 4);
    }
  } else {
    for (int x = 0; x < width; ++x) XPutPixel(image, x0 + x, row, pixel(in[x]));
  }
}

// Pixels as the visual wants them, for a server whose layout differs.
void convertPage(const Page& page) {
  for (int y = 0; y < screenHeight; ++y)
    packRow(page.pixels.data() + static_cast<size_t>(y) * screenWidth, screenWidth, x11.image, y);
}

Bool isCompletionOf(Display*, XEvent* event, XPointer segment) {
  return event->type == x11.completionEvent &&
         reinterpret_cast<XShmCompletionEvent*>(event)->shmseg ==
             reinterpret_cast<XShmSegmentInfo*>(segment)->shmseg;
}

// Waits until the server has read shared image i. A put that failed (the
// window gone) sends no completion; the round trip settles it.
void waitUntilFree(int i) {
  if (!x11.busy[i]) return;
  XEvent event;
  XPointer segment = reinterpret_cast<XPointer>(&x11.segments[i]);
  if (!XCheckIfEvent(x11.display, &event, isCompletionOf, segment)) {
    XSync(x11.display, False);
    XCheckIfEvent(x11.display, &event, isCompletionOf, segment);
  }
  x11.busy[i] = false;
}

// Only the cells written since the page was last shown can differ from the
// image that holds its last shown picture.
void copyChangedCells(const Page& page, XImage* image) {
  const uint32_t* from = page.pixels.data();
  forEachCellRun(page.changed, [from, image](int x, int y, int width) {
    for (int k = 0; k < 8; ++k)
      packRow(from + static_cast<size_t>(y + k) * screenWidth + static_cast<size_t>(x), width, image, y + k, x);
  });
}

// Sends the page to a drawable at (x, y); the caller ends with finishPut.
void putPage(const Page& page, Drawable target, int x, int y) {
  Display* d = x11.display;
  if (x11.shm) {
    const bool twoImages = x11.shared[1] != nullptr;
    const int pageIndex = &page == &platform.pages[0] ? 0 : &page == &platform.pages[1] ? 1 : -1;
    const int i = twoImages && pageIndex >= 0 ? pageIndex : x11.next;
    waitUntilFree(i);
    x11.image = x11.shared[i];
    if (pageIndex >= 0 && x11.mirrors[i] == pageIndex) copyChangedCells(page, x11.image);
    else if (x11.direct) std::memcpy(x11.image->data, page.pixels.data(), page.pixels.size() * 4);
    else convertPage(page);
    x11.mirrors[i] = pageIndex;
    XShmPutImage(d, target, x11.gc, x11.image, 0, 0, x, y, screenWidth, screenHeight, twoImages);
    if (twoImages) {
      x11.busy[i] = true;
      x11.next = 1 - i;
    }
    return;
  }
  if (x11.direct) x11.image->data = reinterpret_cast<char*>(const_cast<uint32_t*>(page.pixels.data()));
  else convertPage(page);
  XPutImage(d, target, x11.gc, x11.image, 0, 0, x, y, screenWidth, screenHeight);
  if (x11.direct) x11.image->data = nullptr;
}

// With one shared image the next frame rewrites it, so its put must be done.
void finishPut() {
  if (x11.shm && !x11.shared[1]) XSync(x11.display, False);
  else XFlush(x11.display);
}

void composite(const PictureLayout& layout) {
  Display* d = x11.display;
  if (x11.sourceScale != layout.scale) {
    // Destination to source: a division by the scale (exact in 16.16 for
    // 2, 4 and 8; for the others the error stays far inside a block).
    XTransform t{};
    t.matrix[0][0] = t.matrix[1][1] = XDoubleToFixed(1.0 / layout.scale);
    t.matrix[2][2] = XDoubleToFixed(1.0);
    XRenderSetPictureTransform(d, x11.source, &t);
    x11.sourceScale = layout.scale;
  }
  XRenderComposite(d, PictOpSrc, x11.source, None, x11.target, 0, 0, 0, 0, layout.x, layout.y,
                   static_cast<unsigned>(screenWidth * layout.scale),
                   static_cast<unsigned>(screenHeight * layout.scale));
}

// Source rows per band: bands of 256 output rows whatever the scale.
int bandRows(int scale) { return 256 / scale; }

bool prepareBand(int scale) {
  if (x11.bandScale == scale) return x11.band != nullptr;
  if (x11.bandShm) destroySharedImage(x11.band, x11.bandSegment);
  else destroyPlainImage(x11.band);
  x11.bandMemory.clear();
  x11.bandScale = scale;
  const int width = screenWidth * scale, height = bandRows(scale) * scale;
  x11.bandShm = x11.shm;
  x11.band = x11.shm ? createSharedImage(width, height, x11.bandSegment) : nullptr;
  if (!x11.band) {
    x11.bandShm = false;
    x11.band = createPlainImage(width, height);
    x11.bandMemory.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (x11.band) x11.band->data = reinterpret_cast<char*>(x11.bandMemory.data());
  }
  return x11.band != nullptr;
}

void presentBands(const Page& page, const PictureLayout& layout) {
  const int s = layout.scale;
  x11.mirrors[0] = x11.mirrors[1] = -1; // the shared images miss this showing
  if (!prepareBand(s)) return;
  uint32_t* out = reinterpret_cast<uint32_t*>(x11.band->data);
  for (int row = 0; row < screenHeight; row += bandRows(s)) {
    const int rows = std::min(bandRows(s), screenHeight - row);
    scaleRows(page.pixels.data(), row, rows, s, out);
    const int y = layout.y + row * s;
    const auto w = static_cast<unsigned>(screenWidth * s), h = static_cast<unsigned>(rows * s);
    if (x11.bandShm) {
      XShmPutImage(x11.display, x11.window, x11.gc, x11.band, 0, 0, layout.x, y, w, h, False);
      XSync(x11.display, False); // the next band rewrites the segment
    } else {
      XPutImage(x11.display, x11.window, x11.gc, x11.band, 0, 0, layout.x, y, w, h);
    }
  }
  XFlush(x11.display);
}

void destroyPicture() {
  if (x11.pictureShm) destroySharedImage(x11.picture, x11.pictureSegment);
  else destroyPlainImage(x11.picture);
  x11.pictureShm = x11.pictureBusy = false;
  x11.pictureMemory.clear();
  x11.resampled.clear();
  x11.plan = ShrinkPlan();
  x11.mirror = PictureMirror();
}

// A picture image of the layout's size, planned, holding nothing yet.
bool preparePicture(const PictureLayout& layout) {
  if (x11.picture && x11.plan.width == layout.width && x11.plan.height == layout.height) return true;
  destroyPicture();
  if (!planResample(x11.plan, layout.width, layout.height)) return false;
  x11.pictureStale = true;
  x11.pictureShm = x11.shm;
  x11.picture = x11.shm ? createSharedImage(layout.width, layout.height, x11.pictureSegment) : nullptr;
  if (!x11.picture) {
    x11.pictureShm = false;
    x11.picture = createPlainImage(layout.width, layout.height);
    if (!x11.picture) return false;
    x11.pictureMemory.assign(static_cast<size_t>(x11.picture->bytes_per_line) * layout.height / 4 + 1, 0);
    x11.picture->data = reinterpret_cast<char*>(x11.pictureMemory.data());
  }
  // Resampled straight into the image where its pixels are the page's own.
  if (!x11.direct || x11.picture->bytes_per_line != layout.width * 4)
    x11.resampled.assign(static_cast<size_t>(layout.width) * layout.height, 0);
  return true;
}

void presentResampled(const Page& page, const PictureLayout& layout) {
  if (!preparePicture(layout)) return;
  x11.mirrors[0] = x11.mirrors[1] = -1; // the shared images miss this showing
  int outFirst = layout.height, outLast = -1;
  if (updateMirror(x11.mirror, page)) {
    if (x11.pictureBusy) XSync(x11.display, False); // the server is done reading it
    x11.pictureBusy = false;
    const bool inPlace = x11.resampled.empty();
    uint32_t* out = inPlace ? reinterpret_cast<uint32_t*>(x11.picture->data) : x11.resampled.data();
    resampleRows(x11.plan, x11.mirror.pixels.data(), x11.mirror.firstRow, x11.mirror.lastRow, out, outFirst,
                 outLast);
    for (int row = outFirst; !inPlace && row <= outLast; ++row)
      packRow(out + static_cast<size_t>(row) * layout.width, layout.width, x11.picture, row);
  }
  if (x11.pictureStale) outFirst = 0, outLast = layout.height - 1;
  x11.pictureStale = false;
  if (outFirst > outLast) return;
  const auto w = static_cast<unsigned>(layout.width), h = static_cast<unsigned>(outLast - outFirst + 1);
  const int y = layout.y + outFirst;
  if (x11.pictureShm) {
    XShmPutImage(x11.display, x11.window, x11.gc, x11.picture, 0, outFirst, layout.x, y, w, h, False);
    x11.pictureBusy = true;
  } else {
    XPutImage(x11.display, x11.window, x11.gc, x11.picture, 0, outFirst, layout.x, y, w, h);
  }
  XFlush(x11.display);
}

} // namespace

namespace {

bool trueColorOf(Display* d, int screen, int depth, XVisualInfo& info) {
  return XMatchVisualInfo(d, screen, depth, TrueColor, &info) != 0;
}

// The default visual when it is 24- or 32-bit TrueColor; else such a visual
// of the server's, else a 16- or 15-bit TrueColor one. A visual other than
// the default needs a colormap of its own for the window.
bool chooseVisual(std::string& error) {
  Display* d = x11.display;
  const int screen = DefaultScreen(d);
  Visual* fallback = DefaultVisual(d, screen);
  x11.visual = fallback;
  x11.depth = DefaultDepth(d, screen);
  const bool defaultTrueColor = x11.visual->c_class == TrueColor;
  if (defaultTrueColor && (x11.depth == 24 || x11.depth == 32)) return true;
  XVisualInfo info{};
  if (trueColorOf(d, screen, 24, info) || trueColorOf(d, screen, 32, info) ||
      (!defaultTrueColor && (trueColorOf(d, screen, 16, info) || trueColorOf(d, screen, 15, info)))) {
    x11.visual = info.visual;
    x11.depth = info.depth;
  } else if (!defaultTrueColor || (x11.depth != 16 && x11.depth != 15)) {
    error = "the X display needs a TrueColor visual of 15 bits or more";
    return false;
  }
  if (x11.visual != fallback)
    x11.colormap = XCreateColormap(d, RootWindow(d, screen), x11.visual, AllocNone);
  return true;
}

void measureChannels(const XImage* image) {
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  for (int c = 0; c < 3; ++c) {
    x11.channelShift[c] = masks[c] ? __builtin_ctzl(masks[c]) : 0;
    x11.channelBits[c] = __builtin_popcountl(masks[c]);
  }
}

} // namespace

bool createImage(std::string& error) {
  Display* d = x11.display;
  if (!chooseVisual(error)) return false;
  x11.image = x11.shared[0] = createSharedImage(screenWidth, screenHeight, x11.segments[0]);
  x11.shm = x11.image != nullptr;
  if (x11.shm) {
    x11.shared[1] = createSharedImage(screenWidth, screenHeight, x11.segments[1]);
    x11.completionEvent = XShmGetEventBase(d) + ShmCompletion;
  }
  if (!x11.image) x11.image = createPlainImage(screenWidth, screenHeight);
  if (!x11.image) {
    error = "cannot create an image for the X display";
    return false;
  }
  XImage* image = x11.image;
  x11.direct = image->bits_per_pixel == 32 && image->bytes_per_line == screenWidth * 4 &&
               image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
               image->blue_mask == 0xFF;
  measureChannels(image);
  if (!x11.direct && !x11.shm) {
    x11.converted.assign(static_cast<size_t>(image->bytes_per_line) * screenHeight / 4 + 1, 0);
    image->data = reinterpret_cast<char*>(x11.converted.data());
  }
  return true;
}

bool setUpScaling() {
  Display* d = x11.display;
  int event = 0, error = 0;
  if (platform.display.clientScaling || !XRenderQueryExtension(d, &event, &error)) return true;
  XRenderPictFormat* format = XRenderFindVisualFormat(d, x11.visual);
  if (!format) return true;
  x11.pixmap = XCreatePixmap(d, x11.window, screenWidth, screenHeight,
                             static_cast<unsigned>(x11.depth));
  x11.source = XRenderCreatePicture(d, x11.pixmap, format, 0, nullptr);
  x11.target = XRenderCreatePicture(d, x11.window, format, 0, nullptr);
  XRenderSetPictureFilter(d, x11.source, FilterNearest, nullptr, 0);
  x11.render = true;
  return true;
}

void closeImage() {
  if (!x11.display) return;
  Display* d = x11.display;
  if (x11.source) XRenderFreePicture(d, x11.source);
  if (x11.target) XRenderFreePicture(d, x11.target);
  if (x11.pixmap) XFreePixmap(d, x11.pixmap);
  x11.source = x11.target = 0;
  x11.pixmap = 0;
  if (x11.bandShm) destroySharedImage(x11.band, x11.bandSegment);
  else destroyPlainImage(x11.band);
  destroyPicture();
  for (int i = 0; i < 2; ++i) destroySharedImage(x11.shared[i], x11.segments[i]);
  if (!x11.shm) destroyPlainImage(x11.image);
  x11.image = nullptr;
}

void x11Present(const Page& page) {
  if (!x11.display || !x11.window ||
      page.pixels.size() != static_cast<size_t>(screenWidth) * screenHeight)
    return;
  x11.shown = &page;
  const PictureLayout& layout = x11.layout;
  // A server that converts pixels and cannot enlarge them gets whole scales
  // resampled too: at a whole scale that is each pixel as a block.
  if (layout.resampled || (layout.scale > 1 && !x11.render && !x11.direct))
    return presentResampled(page, layout);
  x11.mirror.pixels.clear(); // other presents leave it behind the pages
  if (layout.scale == 1) {
    putPage(page, x11.window, layout.x, layout.y);
  } else if (x11.render) {
    putPage(page, x11.pixmap, 0, 0);
    composite(layout);
  } else {
    return presentBands(page, layout);
  }
  finishPut();
}

void putCompleted(const XEvent& event) {
  auto segment = reinterpret_cast<const XShmCompletionEvent&>(event).shmseg;
  for (int i = 0; i < 2; ++i)
    if (x11.shared[i] && segment == x11.segments[i].shmseg) x11.busy[i] = false;
}

void repaint() {
  if (!x11.display || !x11.window) return;
  XClearWindow(x11.display, x11.window);
  exposed();
}

void exposed() {
  x11.pictureStale = true;
  if (x11.shown) x11Present(*x11.shown);
}
