// Cost of one F10 screenshot of the 1024 x 768 page: capture, level-9
// compression and the write, on a quiet page and on a busy one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "app/platform/platform.h"
#include "nav/world_state.h"
#include "shot/png.h"
#include "ui/screens.h"

namespace {

// The help page: mostly black, the cheapest picture the game shows.
void drawQuietPage() {
  clearPage();
  drawHelpScreen(Interstellar);
}

// A full view of coloured glyphs beside text margins, like a dense planet.
void drawBusyPage() {
  clearPage();
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int cy = 0; cy < 73; ++cy)
    for (int cx = 0; cx < 73; ++cx) {
      char symbol = static_cast<char>(next() >> 24);
      drawText(224 + 8 * cx, 56 + 8 * cy, std::string_view(&symbol, 1), 0xFF000000u | (next() >> 8));
    }
  for (int row = 0; row < 96; row += 2) drawText(0, 8 * row, "Coords: 4194312 - 4194292", 0xFF502828u);
}

void writeScreenshot(benchmark::State& state, void (*draw)()) {
  usePlatform(headlessBackend());
  std::string error;
  if (!openWindow("bench", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  char pattern[] = "/tmp/quorvane-png-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = pattern, name = dir + "/shot12345.png";
  draw();
  for (auto _ : state) {
    if (writePng(name) != 0) {
      state.SkipWithError("writePng failed");
      break;
    }
  }
  unlink(name.c_str());
  rmdir(dir.c_str());
  closeWindow();
}

void WritePngQuietPage(benchmark::State& state) { writeScreenshot(state, drawQuietPage); }
void WritePngBusyPage(benchmark::State& state) { writeScreenshot(state, drawBusyPage); }

BENCHMARK(WritePngQuietPage)->Unit(benchmark::kMillisecond);
BENCHMARK(WritePngBusyPage)->Unit(benchmark::kMillisecond);

} // namespace
