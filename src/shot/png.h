// Writes the page being drawn as a PNG file, at once or from a picture of it
// taken earlier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The screen as the writer reads it, taken at one moment, so that encoding
// may happen later and on another thread.
struct ScreenPicture {
  int width = 0, height = 0, depth = 0;
  std::vector<uint32_t> pixels;  // width x height, row by row; 0 beyond the page
  std::vector<uint32_t> palette; // 2^depth colours for screens of 8 bits or fewer
};

// A copy of the page being drawn; false with no open screen or a depth the
// writer cannot write.
bool capturePicture(ScreenPicture& picture);
// The whole PNG file; false when the picture cannot be encoded.
bool encodePng(const ScreenPicture& picture, std::vector<unsigned char>& file);

// Captures and writes at once, replacing fileName: 0 written, -1 failed.
int32_t writePng(const std::string& fileName);
// Writes the picture under fileName, or the first free numbered name beside
// it (platform/files.h), never replacing a file; `written` gets the name.
// 0 or the errno of the failing call.
int savePicture(const ScreenPicture& picture, const std::string& fileName, std::string& written);
