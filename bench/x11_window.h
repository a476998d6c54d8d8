// The benchmarks' hold on the X11 window, kept apart from the game's
// headers, whose names Xlib's headers also take.
#pragma once

#include <string>

void resizeX11Window(int width, int height);
std::string x11PictureLayout(); // "1440 x 1080 resampled", "1024 x 768 whole"
