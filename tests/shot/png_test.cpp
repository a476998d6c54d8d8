// The PNG writer: its exact file layout, the pixels read back by libpng, and
// what a failure leaves on disk.
#include <gtest/gtest.h>

#include <dirent.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shot/png.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty result, not an error, so a test that indexes into it
// checks the size first.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Leaves out the two entries every directory has, so an empty directory gives an empty set; so
// does one that cannot be opened.
std::set<std::string> listDirectory(const std::string& path) {
  std::set<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.insert(e->d_name);
    closedir(dir);
  }
  return names;
}

// Reads a big-endian number: bytes 0, 0, 4, 0 give 1024. The caller makes sure that four bytes are
// there.
uint32_t get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Chunk {
  std::string type;
  Bytes data;
  bool crcMatches;
};

// Splits the file after its signature into chunks; false when they run off its end.
bool parseChunks(const Bytes& file, std::vector<Chunk>& chunks) {
  size_t at = 8;
  while (at < file.size()) {
    // A chunk takes 12 bytes besides its data: length, type and CRC. The position is below the
    // file size here, so the subtraction cannot wrap.
    if (file.size() - at < 12) return false;
    uint32_t length = get32(file, at);
    // Checks the length the file claims before the data is copied, so the assigns below stay
    // inside the buffer.
    if (file.size() - at - 12 < length) return false;
    Chunk chunk;
    chunk.type.assign(file.begin() + at + 4, file.begin() + at + 8);
    chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
    // The CRC covers the four type bytes and the data, but not the length in front of them.
    uLong crc = crc32(0L, file.data() + at + 4, 4 + length);
    chunk.crcMatches = crc == get32(file, at + 8 + length);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return true;
}

class PngWriter : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    usePlatform(headlessBackend());
    std::string error;
    // If the window does not open, the font is marked as loaded and the open is tried once more;
    // only a second failure ends the test.
    if (!openWindow("t", error)) {
      platform.fontLoaded = true; // the picture needs no glyphs
      ASSERT_TRUE(openWindow("t", error)) << error;
    }
    char pattern[] = "/tmp/quorvane-png-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }

  void TearDown() override {
    for (const std::string& name : listDirectory(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
    usePlatform(headlessBackend());
  }

  // Colours in every channel position, an alpha-0 pixel and the page corners.
  static void drawFixture() {
    clearPage();
    fillBox(0, 0, 1023, 9, 0xFF123456u);
    fillBox(100, 200, 900, 260, 0xFFFF0000u);
    fillBox(300, 500, 340, 767, 0xFF00FF80u);
    Page& page = drawingPage();
    // For the last two columns the product passes 24 bits, 1023 * 0x4021 being 0x10043DF; the
    // carry lands in an alpha bit that is already set, so the pixels stay opaque.
    for (int x = 0; x < screenWidth; ++x) page.pixels[400 * screenWidth + x] = 0xFF000000u | x * 0x4021u;
    page.pixels[0] = 0x00ABCDEFu;
    page.pixels[screenWidth * screenHeight - 1] = 0xFFFEDCBAu;
  }

  static uint32_t rgbAt(const Bytes& rgb, size_t pixel) {
    return uint32_t(rgb[3 * pixel]) << 16 | uint32_t(rgb[3 * pixel + 1]) << 8 | rgb[3 * pixel + 2];
  }
};

// Random colours over most of the page: a stream far larger than the first
// output buffer, made of many deflate blocks.
void drawNoise() {
  clearPage();
  // A fixed start value draws the same noise on every run; it must not be 0, because shifts and
  // exclusive-ors would keep it at 0.
  uint32_t state = 2463534242u;
  for (uint32_t& p : drawingPage().pixels) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    // The low three bits leave about one pixel in eight black; the upper 24 bits are the colour of
    // the others.
    p = (state & 7) ? 0xFF000000u | (state >> 8) : 0xFF000000u;
  }
}

TEST_F(PngWriter, LaysTheFileOutAsThreeChunksWithOneIdat) {
  for (void (*draw)() : {drawFixture, drawNoise}) {
    draw();
    std::string name = dir + "/shot.png";
    ASSERT_EQ(writePng(name), 0);
    Bytes file = readFile(name);

    const Bytes head = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                        0, 0, 4, 0, 0, 0, 3, 0, 8, 2, 0, 0, 0};
    const Bytes tail = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    ASSERT_GT(file.size(), head.size() + tail.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), file.end() - long(tail.size())));

    std::vector<Chunk> chunks;
    ASSERT_TRUE(parseChunks(file, chunks));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    for (const Chunk& c : chunks) EXPECT_TRUE(c.crcMatches) << c.type;

    // The stream is compress2's at level 9, and holds unfiltered RGB scanlines.
    const Page& page = drawingPage();
    // A scanline is one filter byte and 1024 * 3 colour bytes, 3073 in all.
    Bytes raw(768 * 3073);
    for (int y = 0; y < 768; ++y) {
      raw[size_t(y) * 3073] = 0;
      for (int x = 0; x < 1024; ++x)
        for (int c = 0; c < 3; ++c)
          raw[size_t(y) * 3073 + 1 + size_t(x) * 3 + size_t(c)] =
              static_cast<unsigned char>(page.pixels[size_t(y) * 1024 + size_t(x)] >> (16 - 8 * c));
    }
    // packedSize goes in as the room available and comes back as the length used, hence the resize
    // after the call.
    uLongf packedSize = compressBound(raw.size());
    Bytes packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, raw.data(), raw.size(), 9), Z_OK);
    packed.resize(packedSize);
    EXPECT_EQ(chunks[1].data, packed);
  }
}

TEST_F(PngWriter, LibpngReadsBackExactlyThePage) {
  drawFixture();
  std::string name = dir + "/shot.png";
  ASSERT_EQ(writePng(name), 0);
  Bytes file = readFile(name);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
  EXPECT_EQ(image.width, 1024u);
  EXPECT_EQ(image.height, 768u);
  // Set between the two reads: PNG_IMAGE_SIZE counts its bytes from the format, here 1024 * 768 *
  // 3.
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  png_image_free(&image);

  const Page& page = drawingPage();
  size_t wrong = 0;
  for (size_t i = 0; i < page.pixels.size(); ++i)
    if (rgbAt(rgb, i) != (page.pixels[i] & 0xFFFFFFu)) ++wrong;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(rgbAt(rgb, 0), 0xABCDEFu); // alpha is dropped, never the colour
}

TEST_F(PngWriter, ReplacesAnEarlierFileOfTheSameName) {
  std::string name = dir + "/shot.png";
  writeFile(name, std::string(100000, 'x'));
  drawFixture();
  ASSERT_EQ(writePng(name), 0);
  Bytes file = readFile(name);
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(file[1], 'P');
  EXPECT_NE(file.size(), 100000u);
  EXPECT_EQ(listDirectory(dir), std::set<std::string>{"shot.png"}); // no temporary left
}

TEST_F(PngWriter, FailuresGiveMinusOneAndCreateNothing) {
  EXPECT_EQ(writePng(dir + "/shots/shot12345.png"), -1); // the writer makes no directories
  EXPECT_TRUE(listDirectory(dir).empty());

  closeWindow();
  EXPECT_EQ(writePng(dir + "/shot.png"), -1); // no screen to read
  EXPECT_TRUE(listDirectory(dir).empty());
}

// A write that fails halfway must not cost the player the shot taken earlier
// under the same (randomly repeated) name.
TEST_F(PngWriter, FailedWriteLeavesTheEarlierFileIntact) {
  std::string name = dir + "/shot.png";
  drawFixture();
  ASSERT_EQ(writePng(name), 0);
  Bytes earlier = readFile(name);
  ASSERT_GT(earlier.size(), 2000u);

  // A different picture, so that a replaced file would show. Deflate shrinks data at most about
  // 1032 to 1, so even one colour over 2,360,064 raw bytes needs more than 2,200 bytes and runs
  // into the limit.
  fillBox(0, 0, 1023, 767, 0xFF0000FFu);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered; with the hard limit kept, the process may raise it again
  // afterwards.
  rlimit small = saved;
  small.rlim_cur = 1000; // below any picture of the fixture
  struct sigaction ignore{}, savedAction{};
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with an
  // error the writer can see.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &savedAction);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t result = writePng(name);
  // The limit and the signal action are put back before the checks, so a failed check cannot leave
  // them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &savedAction, nullptr);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(readFile(name), earlier);
  EXPECT_EQ(listDirectory(dir), std::set<std::string>{"shot.png"});
}

} // namespace
