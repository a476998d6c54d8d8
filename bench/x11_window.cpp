// The benchmarks' hold on the X11 window.
#include "x11_window.h"

#include "platform/x11/state.h"

// Xlib only queues the resize request, so run some frames before measuring at the new size.
void resizeX11Window(int width, int height) {
  if (x11.display && x11.window)
    XResizeWindow(x11.display, x11.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

std::string x11PictureLayout() {
  // A resampled layout of 1440 by 1080 gives "1440 x 1080 resampled".
  return std::to_string(x11.layout.width) + " x " + std::to_string(x11.layout.height) +
         (x11.layout.resampled ? " resampled" : " whole");
}
