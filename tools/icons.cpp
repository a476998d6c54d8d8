// Draws the craft's glyph as the desktop icons, one PNG a size, with the
// game's own font and PNG writer: quorvane_icons <directory> writes
// quorvane-<n>.png for n = 16, 32, 48, 64, 128 and 256.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shot/png.h"

namespace {

constexpr int craftGlyph = 234;            // the craft's symbol in space
constexpr uint32_t craftColour = 0x96FA96; // as the frame draws it
constexpr int sizes[] = {16, 32, 48, 64, 128, 256};

// Every size is a whole multiple of the 8 x 8 glyph, so each glyph pixel
// becomes a square block and the icon stays as sharp as the game's cell.
ScreenPicture iconPicture(const uint8_t (&glyph)[8], int size) {
  ScreenPicture picture{size, size, 24, std::vector<uint32_t>(size_t(size) * size, 0), {}};
  const int block = size / 8;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (glyph[y / block] & (0x80 >> (x / block))) picture.pixels[size_t(y) * size + x] = craftColour;
  return picture;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane_icons <directory>\n");
    return 2;
  }
  usePlatform(headlessBackend());
  loadConsoleFont();
  for (int size : sizes) {
    std::vector<unsigned char> file;
    const std::string path = std::string(argv[1]) + "/quorvane-" + std::to_string(size) + ".png";
    int status = encodePng(iconPicture(platform.font[craftGlyph], size), file) ? 0 : EINVAL;
    if (status == 0) status = replaceFile(path, file.data(), file.size());
    if (status != 0) {
      std::fprintf(stderr, "quorvane_icons: %s: %s\n", path.c_str(), fileErrorText(status).c_str());
      return 1;
    }
  }
  return 0;
}
