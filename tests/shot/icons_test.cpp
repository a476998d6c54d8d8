// The desktop icons drawn at build time: each is the craft's glyph from the
// game's font, in the craft's colour on black, scaled without blur.
#include <gtest/gtest.h>

#include <png.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

// Reads each built PNG back through libpng and compares every pixel with glyph 234 of the loaded
// console font, enlarged to the icon's size. A failed ASSERT ends the whole test, so later sizes
// then go unchecked.
TEST(DesktopIcons, EachSizeIsTheCraftGlyphScaledByWholeBlocks) {
  usePlatform(headlessBackend());
  loadConsoleFont();
  const uint8_t(&glyph)[8] = platform.font[234];
  for (int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string path = std::string(QUORVANE_ICON_DIR) + "/quorvane-" + std::to_string(size) + ".png";
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << path;
    ASSERT_EQ(image.width, unsigned(size));
    ASSERT_EQ(image.height, unsigned(size));
    // Must be set before the buffer is sized and the read finished: both follow this format, three
    // bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    png_image_free(&image);
    int wrong = 0, ink = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const unsigned char* p = &rgb[3 * (size_t(y) * size + x)];
        const uint32_t got = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        // Maps an icon pixel to its font bit, leftmost in 0x80. At size 48, x = 13 gives column 2,
        // mask 0x20.
        const bool set = glyph[y * 8 / size] & (0x80 >> (x * 8 / size));
        ink += set;
        wrong += got != (set ? 0x96FA96u : 0u);
      }
    EXPECT_EQ(wrong, 0);
    // An empty glyph would match an all-black icon, so over an eighth must be ink.
    EXPECT_GT(ink, size * size / 8) << "the glyph is drawn, not a blank square";
  }
}
