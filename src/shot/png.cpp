// Writes the page being drawn as a minimal PNG: one IHDR, one IDAT holding the
// whole zlib stream, one IEND (and a PLTE for palette screens).
#include "shot/png.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool shapeWritable(const ScreenPicture& p) {
  return p.depth > 0 && p.depth <= 32 && p.width > 0 && p.height > 0 && p.width <= 65536 &&
         p.height <= 65536;
}

bool pictureWritable(const ScreenPicture& p) {
  return shapeWritable(p) && p.pixels.size() == size_t(p.width) * size_t(p.height) &&
         (p.depth > 8 || p.palette.size() == size_t(1) << p.depth);
}

void put32(Bytes& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

// Length, type, data and the CRC of type and data.
void putChunk(Bytes& out, const char type[4], const unsigned char* data, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  const auto* typeBytes = reinterpret_cast<const unsigned char*>(type);
  out.insert(out.end(), typeBytes, typeBytes + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, typeBytes, 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  put32(out, static_cast<uint32_t>(crc));
}

// Scanline y: a filter byte 0 and its pixel entries.
void captureScanline(const ScreenPicture& picture, bool palette, int y, unsigned char* line) {
  const uint32_t* row = picture.pixels.data() + size_t(y) * size_t(picture.width);
  *line++ = 0;
  if (!palette) {
    // One four-byte store a pixel, red first; the next pixel overwrites the
    // fourth byte, and the line has one spare byte for the last.
    for (int x = 0; x < picture.width; ++x, line += 3) {
      uint32_t p = row[x];
      uint32_t rgbx = std::endian::native == std::endian::little ? __builtin_bswap32(p) >> 8 : p << 8;
      std::memcpy(line, &rgbx, 4);
    }
    return;
  }
  for (int x = 0; x < picture.width; ++x) *line++ = static_cast<unsigned char>(row[x]);
}

// Deflates what z holds, growing `packed` whenever it fills; with Z_FINISH
// until the stream ends, otherwise until all input is taken.
int deflateInto(z_stream& z, Bytes& packed, int flush) {
  for (;;) {
    if (z.avail_out == 0) {
      size_t used = packed.size();
      packed.resize(2 * used);
      z.next_out = packed.data() + used;
      z.avail_out = static_cast<uInt>(packed.size() - used);
    }
    int status = deflate(&z, flush);
    if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) return status;
    if (flush == Z_NO_FLUSH && z.avail_in == 0) return Z_OK;
  }
}

// The zlib stream of all scanlines. Fed to deflate a line at a time, which
// gives the bytes of one compress2 call over them all without ever holding
// every scanline.
bool deflateScanlines(const ScreenPicture& picture, bool palette, Bytes& packed) {
  size_t stride = 1 + (palette ? 1 : 3) * static_cast<size_t>(picture.width);
  Bytes line(stride + 1);
  packed.resize(1 << 16); // a game screen mostly fits
  z_stream z = {};
  if (deflateInit(&z, 9) != Z_OK) return false;
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  int status = Z_OK;
  for (int y = 0; y < picture.height && status == Z_OK; ++y) {
    captureScanline(picture, palette, y, line.data());
    z.next_in = line.data();
    z.avail_in = static_cast<uInt>(stride);
    status = deflateInto(z, packed, y + 1 == picture.height ? Z_FINISH : Z_NO_FLUSH);
  }
  packed.resize(z.total_out);
  deflateEnd(&z);
  return status == Z_STREAM_END;
}

} // namespace

bool encodePng(const ScreenPicture& picture, Bytes& file) {
  if (!pictureWritable(picture)) return false;
  bool palette = picture.depth <= 8;
  static const unsigned char signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  file.assign(signature, signature + 8);

  Bytes header;
  put32(header, static_cast<uint32_t>(picture.width));
  put32(header, static_cast<uint32_t>(picture.height));
  header.push_back(8);
  header.push_back(palette ? 3 : 2);
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);
  putChunk(file, "IHDR", header.data(), header.size());

  if (palette) {
    Bytes entries;
    for (uint32_t c : picture.palette) {
      entries.push_back(static_cast<unsigned char>(c >> 16));
      entries.push_back(static_cast<unsigned char>(c >> 8));
      entries.push_back(static_cast<unsigned char>(c));
    }
    putChunk(file, "PLTE", entries.data(), entries.size());
  }

  Bytes packed;
  if (!deflateScanlines(picture, palette, packed)) return false;
  if (packed.size() > 0x7FFFFFFFu) return false; // a PNG chunk length is 31 bits
  putChunk(file, "IDAT", packed.data(), packed.size());
  putChunk(file, "IEND", nullptr, 0);
  return true;
}

bool capturePicture(ScreenPicture& picture) {
  ScreenInfo screen = describeScreen();
  picture = ScreenPicture{screen.width, screen.height, screen.depth, {}, {}};
  if (!screen.open || !shapeWritable(picture)) return false;
  const std::vector<uint32_t>& page = drawingPage().pixels;
  if (screen.width == screenWidth && screen.height == screenHeight) {
    picture.pixels = page;
  } else { // pixels beyond the page read 0, as readPixel gives them
    picture.pixels.assign(size_t(screen.width) * size_t(screen.height), 0);
    for (int y = 0; y < std::min(screen.height, screenHeight); ++y)
      std::copy_n(page.begin() + std::ptrdiff_t(y) * screenWidth, std::min(screen.width, screenWidth),
                  picture.pixels.begin() + std::ptrdiff_t(y) * screen.width);
  }
  if (screen.depth <= 8)
    for (int i = 0; i < 1 << screen.depth; ++i) picture.palette.push_back(paletteColour(i));
  return true;
}

int32_t writePng(const std::string& fileName) {
  ScreenPicture picture;
  Bytes file;
  if (!capturePicture(picture) || !encodePng(picture, file)) return -1;
  return replaceFile(fileName, file.data(), file.size()) == 0 ? 0 : -1;
}

int savePicture(const ScreenPicture& picture, const std::string& fileName, std::string& written) {
  written.clear();
  Bytes file;
  // deflate over a well-formed picture fails only for want of memory
  if (!encodePng(picture, file)) return ENOMEM;
  return createNewFile(fileName, file.data(), file.size(), written);
}
