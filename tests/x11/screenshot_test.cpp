// F10 in the real game under a private X server: the PNG it writes shows
// what the window shows. The file is read by a small decoder of its own
// (chunks, CRCs, one zlib stream, unfiltered rows), apart from the writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  std::string error; // empty when decoded
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels; // 0xRRGGBB
};

uint32_t bigEndian(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

// An 8-bit RGB, non-interlaced PNG with one IDAT chunk and filter 0 rows,
// the only form the game writes; anything else is an error.
Picture decodePng(const std::string& file) {
  Picture p;
  if (file.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return p.error = "no PNG signature", p;
  std::string idat;
  int idats = 0;
  bool ended = false;
  for (size_t at = 8; !ended;) {
    if (at + 12 > file.size()) return p.error = "truncated chunk", p;
    uint32_t length = bigEndian(file, at);
    if (length > file.size() - at - 12) return p.error = "chunk longer than the file", p;
    std::string type = file.substr(at + 4, 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
    if (crc != bigEndian(file, at + 8 + length)) return p.error = "bad CRC in " + type, p;
    std::string data = file.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13 || data.substr(8) != std::string("\x08\x02\x00\x00\x00", 5))
        return p.error = "not an 8-bit RGB picture", p;
      p.width = bigEndian(data, 0);
      p.height = bigEndian(data, 4);
    } else if (type == "IDAT") {
      ++idats;
      idat = data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
    if (ended && at != file.size()) return p.error = "bytes after IEND", p;
  }
  if (idats != 1) return p.error = std::to_string(idats) + " IDAT chunks", p;
  if (p.width == 0 || p.height == 0 || p.width > 4096 || p.height > 4096)
    return p.error = "implausible size", p;
  size_t stride = 1 + 3 * size_t(p.width);
  std::vector<Bytef> raw(stride * p.height + 1); // one spare byte shows excess data
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) !=
          Z_OK ||
      size != stride * p.height)
    return p.error = "IDAT does not inflate to the rows", p;
  for (uint32_t y = 0; y < p.height; ++y) {
    const Bytef* row = raw.data() + y * stride;
    if (row[0] != 0) return p.error = "row filter " + std::to_string(row[0]), p;
    for (uint32_t x = 0; x < p.width; ++x)
      p.pixels.push_back(uint32_t(row[1 + 3 * x]) << 16 | uint32_t(row[2 + 3 * x]) << 8 |
                         row[3 + 3 * x]);
  }
  return p;
}

// The shot files in dir, named as the game names them.
std::vector<std::string> shotNames(const std::string& dir) {
  static const std::regex name("shot[1-9][0-9]{4}\\.png");
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (std::regex_match(entry.path().filename().string(), name))
      names.push_back(entry.path().filename().string());
  return names;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


} // namespace

TEST(Screenshot, F10WritesWhatTheWindowShows) {
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error;
  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameInPlay(game, 1.5)); // the craft at the start location, the view at rest

  const std::string shots = game.workDir() + "/shots";
  ASSERT_TRUE(shotNames(shots).empty());
  ASSERT_TRUE(game.sendKey("F10"));
  std::vector<std::string> names;
  for (int i = 0; i < 100 && names.empty(); ++i) {
    sleepSeconds(0.05);
    names = shotNames(shots);
  }
  ASSERT_EQ(names.size(), 1u) << "no shot within 5 s; stderr: " << game.standardError();
  sleepSeconds(0.2); // a few frames, so the message is on screen
  std::vector<uint32_t> window = game.capture();
  ASSERT_EQ(window.size(), 1024u * 768u);

  Picture png = decodePng(readFile(shots + "/" + names[0]));
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 1024u);
  ASSERT_EQ(png.height, 768u);
  size_t differ = 0, lit = 0;
  std::string first;
  for (int y = viewTop; y < viewBottom; ++y)
    for (int x = viewLeft; x < viewRight; ++x) {
      uint32_t want = pixelAt(window, x, y), got = pixelAt(png.pixels, x, y);
      lit += got != 0;
      if (got != want && differ++ == 0)
        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) +
                " in the file, " + std::to_string(want) + " on screen";
    }
  EXPECT_EQ(differ, 0u) << "first at " << first;
  EXPECT_GT(lit, 1000u) << "a view of nothing would match trivially";
  EXPECT_EQ(readText(window, 224, 656, 40), "Screenshot saved to shots/" + names[0]);
  EXPECT_TRUE(game.running()) << game.standardError();
}

// 500 F10s in a burst held Escape up for 15 s: each frame waited for room
// in the writer and took one key. Now the frame never waits; the game ends
// on Escape or the close request after the burst, every picture it took is
// a whole PNG, and no temporary file is left.
// Labels: slow
TEST(Screenshot, AnF10BurstNeverHoldsUpTheEnd) {
  struct Row {
    const char* ending;
    bool (*end)(GameProcess&);
  } rows[] = {
      {"Escape", [](GameProcess& g) { return g.sendKey("Escape"); }},
      {"close request", [](GameProcess& g) { return g.requestClose(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ending);
    XvfbServer server;
    REQUIRE_XVFB(server);
    GameProcess game(server.display());
    ASSERT_TRUE(gameInPlay(game, 1.0));
    std::vector<std::string> burst = {"xdotool", "windowfocus", "--sync", std::to_string(game.window()),
                                      "key", "--delay", "1"};
    burst.insert(burst.end(), 500, "F10");
    ASSERT_EQ(runWithDisplay(server.display(), burst, 60000), 0);
    ASSERT_TRUE(row.end(game));
    EXPECT_EQ(game.waitExit(60), 0) << game.standardError();
    const std::string shots = game.workDir() + "/shots";
    static const std::regex shotName("shot[1-9][0-9]{4}(-[0-9]+)?\\.png"); // a taken number gets -2, -3, ...
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(shots)) {
      const std::string name = entry.path().filename().string();
      ASSERT_TRUE(std::regex_match(name, shotName)) << name << " is left in shots/";
      Picture png = decodePng(readFile(entry.path().string()));
      EXPECT_EQ(png.error, "") << name;
      EXPECT_EQ(png.width, 1024u) << name;
      ++pictures;
    }
    EXPECT_GE(pictures, 8u);
    EXPECT_LE(pictures, 500u);
    const std::string err = game.standardError();
    EXPECT_TRUE(err.empty() || err.rfind("quorvane: still writing ", 0) == 0) << err;
  }
}
