// Colour contrast as readers need it: relative luminance, the contrast ratio
// of two colours, and a colour raised to a contrast while keeping its hue.
#pragma once

#include <cstdint>

// 0 (black) .. 1 (white) of an 0xAARRGGBB colour, its alpha ignored; the
// channels are sRGB.
double relativeLuminance(uint32_t colour);

// 1 (the same luminance) .. 21 (black and white), either order.
double contrastRatio(uint32_t a, uint32_t b);

// The colour itself when it already has `ratio` against the background.
// Otherwise the nearest colour of the same hue that has it: over a dark
// background the channels are first scaled up together until the largest is
// 255 (hue and saturation kept), then mixed toward white (hue kept); over a
// light one they are scaled down toward black. Where even white or black
// falls short, that end. The alpha byte is kept.
uint32_t raiseContrast(uint32_t colour, uint32_t background, double ratio);
