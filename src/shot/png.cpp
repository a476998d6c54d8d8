// Writes the page being drawn as a minimal PNG: one IHDR, one IDAT holding the
// whole zlib stream, one IEND (and a PLTE for palette screens).
#include "shot/png.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

using Bytes = std::vector<unsigned char>;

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

// Scanline y: a filter byte 0 and its pixel entries. Pixels beyond the page
// read 0, as readPixel gives them.
void captureScanline(const ScreenInfo& screen, bool palette, int y, unsigned char* line) {
  const uint32_t* row = y < screenHeight ? drawingPage().pixels.data() + size_t(y) * screenWidth : nullptr;
  *line++ = 0;
  if (row && !palette && screen.width <= screenWidth) {
    // One four-byte store a pixel, red first; the next pixel overwrites the
    // fourth byte, and the line has one spare byte for the last.
    for (int x = 0; x < screen.width; ++x, line += 3) {
      uint32_t p = row[x];
      uint32_t rgbx = std::endian::native == std::endian::little ? __builtin_bswap32(p) >> 8 : p << 8;
      std::memcpy(line, &rgbx, 4);
    }
    return;
  }
  for (int x = 0; x < screen.width; ++x) {
    uint32_t p = row && x < screenWidth ? row[x] : 0;
    if (palette) {
      *line++ = static_cast<unsigned char>(p);
    } else {
      *line++ = static_cast<unsigned char>(p >> 16);
      *line++ = static_cast<unsigned char>(p >> 8);
      *line++ = static_cast<unsigned char>(p);
    }
  }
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

// The zlib stream of all scanlines, read under the lock. Fed to deflate a
// line at a time, which gives the bytes of one compress2 call over them all
// without ever holding the whole picture.
bool deflateScanlines(const ScreenInfo& screen, bool palette, Bytes& packed) {
  size_t stride = 1 + (palette ? 1 : 3) * static_cast<size_t>(screen.width);
  Bytes line(stride + 1);
  packed.resize(1 << 16); // a game screen mostly fits
  z_stream z = {};
  if (deflateInit(&z, 9) != Z_OK) return false;
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  int status = Z_OK;
  lockScreen();
  for (int y = 0; y < screen.height && status == Z_OK; ++y) {
    captureScanline(screen, palette, y, line.data());
    z.next_in = line.data();
    z.avail_in = static_cast<uInt>(stride);
    status = deflateInto(z, packed, y + 1 == screen.height ? Z_FINISH : Z_NO_FLUSH);
  }
  unlockScreen();
  packed.resize(z.total_out);
  deflateEnd(&z);
  return status == Z_STREAM_END;
}

// The whole file in memory; false when the picture cannot be encoded.
bool encodePng(const ScreenInfo& screen, Bytes& file) {
  bool palette = screen.depth <= 8;
  static const unsigned char signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  file.assign(signature, signature + 8);

  Bytes header;
  put32(header, static_cast<uint32_t>(screen.width));
  put32(header, static_cast<uint32_t>(screen.height));
  header.push_back(8);
  header.push_back(palette ? 3 : 2);
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);
  putChunk(file, "IHDR", header.data(), header.size());

  if (palette) {
    Bytes entries;
    for (int i = 0; i < 1 << screen.depth; ++i) {
      uint32_t c = paletteColour(i);
      entries.push_back(static_cast<unsigned char>(c >> 16));
      entries.push_back(static_cast<unsigned char>(c >> 8));
      entries.push_back(static_cast<unsigned char>(c));
    }
    putChunk(file, "PLTE", entries.data(), entries.size());
  }

  Bytes packed;
  if (!deflateScanlines(screen, palette, packed)) return false;
  if (packed.size() > 0x7FFFFFFFu) return false; // a PNG chunk length is 31 bits
  putChunk(file, "IDAT", packed.data(), packed.size());
  putChunk(file, "IEND", nullptr, 0);
  return true;
}

bool writeAll(int fd, const Bytes& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A fresh file beside the target, so the target is replaced only by a
// complete picture. Created exclusively: never follows a planted link.
int openTemporary(const std::string& fileName, std::string& tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = fileName + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

} // namespace

int32_t writePng(const std::string& fileName) {
  ScreenInfo screen = describeScreen();
  if (!screen.open || screen.depth <= 0 || screen.depth > 32) return -1;
  if (screen.width <= 0 || screen.height <= 0) return -1;

  Bytes file;
  if (!encodePng(screen, file)) return -1;

  std::string tempName;
  int fd = openTemporary(fileName, tempName);
  if (fd < 0) return -1; // no "shots" directory, for one: nothing is created
  bool written = writeAll(fd, file);
  written = fsync(fd) == 0 && written;
  written = close(fd) == 0 && written;
  if (written && std::rename(tempName.c_str(), fileName.c_str()) == 0) return 0;
  unlink(tempName.c_str());
  return -1;
}
