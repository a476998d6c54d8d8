// Whether bytes are a page's pixels as a canvas takes them: R, G, B, 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline bool areCanvasBytesOf(const std::vector<uint8_t>& rgba, const std::vector<uint32_t>& pixels) {
  if (rgba.size() != 4 * pixels.size()) return false;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    if (rgba[4 * i] != uint8_t(p >> 16) || rgba[4 * i + 1] != uint8_t(p >> 8) || rgba[4 * i + 2] != uint8_t(p) ||
        rgba[4 * i + 3] != 0xFF)
      return false;
  }
  return true;
}
