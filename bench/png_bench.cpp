// Cost of one F10 screenshot of a game screen: the level-9 compression the
// file format asks for, alone, and the whole write around it; and the write
// of a worst-case page of random colours.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shot/png.h"

namespace {

// The start location after a few frames: the view, margins and panels.
void drawGameScreen() {
  usePlatform(headlessBackend());
  postKey(" ");
  FILE* sink = std::fopen("/dev/null", "w");
  startGame({"quorvane"}, sink, sink);
  std::fclose(sink);
  for (int i = 0; i < 30; ++i) runFrame();
}

// A full view of random glyphs in random colours: the most the deflater has to do.
void drawBusyPage() {
  drawGameScreen();
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int cy = 0; cy < 73; ++cy)
    for (int cx = 0; cx < 73; ++cx) {
      char symbol = static_cast<char>(next() >> 24);
      drawText(224 + 8 * cx, 56 + 8 * cy, std::string_view(&symbol, 1), 0xFF000000u | (next() >> 8));
    }
}

void BM_Compress9(benchmark::State& state) {
  drawGameScreen();
  std::vector<Bytef> raw;
  for (int y = 0; y < screenHeight; ++y) {
    raw.push_back(0);
    for (int x = 0; x < screenWidth; ++x) {
      uint32_t p = readPixel(x, y);
      raw.insert(raw.end(), {Bytef(p >> 16), Bytef(p >> 8), Bytef(p)});
    }
  }
  std::vector<Bytef> packed(compressBound(uLong(raw.size())));
  for (auto _ : state) {
    uLongf size = uLongf(packed.size());
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) {
      state.SkipWithError("compress2 failed");
      break;
    }
    benchmark::DoNotOptimize(packed.data());
  }
  endGame();
}

void writeScreenshots(benchmark::State& state, void (*draw)()) {
  draw();
  char pattern[] = "/tmp/quorvane-png-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = pattern, name = dir + "/shot12345.png";
  for (auto _ : state) {
    if (writePng(name) != 0) {
      state.SkipWithError("writePng failed");
      break;
    }
  }
  unlink(name.c_str());
  rmdir(dir.c_str());
  endGame();
}

void BM_WritePng(benchmark::State& state) { writeScreenshots(state, drawGameScreen); }
void BM_WritePngBusyPage(benchmark::State& state) { writeScreenshots(state, drawBusyPage); }

BENCHMARK(BM_Compress9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePngBusyPage)->Unit(benchmark::kMillisecond);

} // namespace
