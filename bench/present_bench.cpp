// The real path to the screen, under a display (skipped without one): one
// page shown at each integer scale, scaled in the server or on the client,
// and whole game frames with the X11 present in them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/x11/x11.h"
#include "x11_window.h"

namespace {

bool haveDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  state.SkipWithError("no display: set DISPLAY to measure the X11 present");
  return false;
}

void presentScaled(benchmark::State& state, int scale, bool client) {
  if (!haveDisplay(state)) return;
  usePlatform(x11Backend());
  platform.display.scale = scale;
  platform.display.clientScaling = client;
  std::string error;
  if (!openWindow("bench", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  clearPage();
  for (auto _ : state) selectPages(1, 0);
  closeWindow();
  usePlatform(headlessBackend());
}

// One page shown in a real window at scale 1, the name earlier runs used.
void BM_Present(benchmark::State& state) { presentScaled(state, 1, false); }
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);

// BM_PresentScaled/<scale>/<server|client>
const bool registered = [] {
  for (int scale : {1, 2, 3, 4})
    for (bool client : {false, true}) {
      std::string name = "BM_PresentScaled/" + std::to_string(scale) + (client ? "/client" : "/server");
      benchmark::RegisterBenchmark(name.c_str(), presentScaled, scale, client)
          ->Unit(benchmark::kMicrosecond);
    }
  return true;
}();

// The X11 backend without the frame cycle's 2 ms sleep, which is no work.
void noSleep(int) {}
const PlatformBackend& x11WithoutSleep() {
  static PlatformBackend backend = [] {
    PlatformBackend b = x11Backend();
    b.sleep = noSleep;
    return b;
  }();
  return backend;
}

// The game on the X11 backend at scale 1, past its title screen.
bool startOnDisplay(benchmark::State& state) {
  if (!haveDisplay(state)) return false;
  usePlatform(x11WithoutSleep());
  postKey(" ");
  FILE* sink = std::fopen("/dev/null", "w");
  int status = startGame({"quorvane", "--scale", "1"}, sink, sink);
  std::fclose(sink);
  if (status == -1) return true;
  state.SkipWithError("the game did not start on the display");
  return false;
}

// The craft at rest in inter-stellar space, the frame shown in the window.
void BM_FrameStandingX11(benchmark::State& state) {
  if (!startOnDisplay(state)) return;
  runFrame();
  for (auto _ : state) runFrame();
  endGame();
  usePlatform(headlessBackend());
}
BENCHMARK(BM_FrameStandingX11)->Unit(benchmark::kMicrosecond);

// The craft crossing one inter-stellar cell per frame, shown in the window.
void BM_FrameSteadyX11(benchmark::State& state) {
  if (!startOnDisplay(state)) return;
  runFrame();
  for (auto _ : state) {
    gameLoop.craft.x += 1;
    runFrame();
  }
  endGame();
  usePlatform(headlessBackend());
}
BENCHMARK(BM_FrameSteadyX11)->Unit(benchmark::kMicrosecond);

// The same two frames with the picture filling a fullscreen window (on a
// 1920 x 1080 display: resampled to 1440 x 1080) or shrunk into an 800 x 600
// window, beside 1x, in one run: BM_FrameFillX11/<1x|fullscreen|shrunk>/<standing|steady>.
void frameInLayout(benchmark::State& state, int layout, bool steady) {
  if (!haveDisplay(state)) return;
  usePlatform(x11WithoutSleep());
  postKey(" ");
  FILE* sink = std::fopen("/dev/null", "w");
  std::vector<std::string> args{"quorvane", "--scale", "1"};
  if (layout == 1) args.push_back("--fullscreen");
  const int status = startGame(args, sink, sink);
  std::fclose(sink);
  if (status != -1) {
    state.SkipWithError("the game did not start on the display");
    return;
  }
  if (layout == 2) resizeX11Window(800, 600);
  for (int i = 0; i < 20; ++i) runFrame(); // the new size configured and shown
  state.SetLabel(x11PictureLayout());
  for (auto _ : state) {
    if (steady) gameLoop.craft.x += 1;
    runFrame();
  }
  endGame();
  usePlatform(headlessBackend());
}

const bool fillRegistered = [] {
  const char* layouts[] = {"1x", "fullscreen", "shrunk"};
  for (bool steady : {false, true})
    for (int layout = 0; layout < 3; ++layout) {
      std::string name = std::string("BM_FrameFillX11/") + layouts[layout] + (steady ? "/steady" : "/standing");
      benchmark::RegisterBenchmark(name.c_str(), frameInLayout, layout, steady)->Unit(benchmark::kMicrosecond);
    }
  return true;
}();

} // namespace

namespace {

// A 64 MiB walk between iterations pushes the page out of every cache.
void evictCaches() {
  static std::vector<uint64_t> sweep(size_t(8) << 20, 1);
  uint64_t sum = 0;
  for (uint64_t& v : sweep) sum += v++;
  benchmark::DoNotOptimize(sum);
}

// Clearing a page that was written all over (as after drawing by hand), with
// the page in cache (hot) and out of it (cold), and after a standing game
// frame, where only the cells that frame drew are blanked.
void BM_ClearPage(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0)); // 0 hot, 1 cold, 2 standing frame
  usePlatform(headlessBackend());
  if (mode == 2) {
    postKey(" ");
    FILE* sink = std::fopen("/dev/null", "w");
    startGame({"quorvane"}, sink, sink);
    std::fclose(sink);
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (mode == 2) {
      runFrame(); // leaves its page as the work page
    } else {
      drawingPage(); // every cell counts as written
    }
    if (mode == 1) evictCaches();
    int cells = 0;
    for (auto& row : platform.pages[platform.workPage].drawn)
      cells += __builtin_popcountll(row[0]) + __builtin_popcountll(row[1]);
    state.counters["cells"] = cells;
    state.ResumeTiming();
    // A clear only marks its cells; blanking them waits for the settle,
    // so this is the clear when nothing is drawn again the same way.
    clearPage();
    settlePage(platform.pages[platform.workPage]);
    benchmark::ClobberMemory();
  }
  if (mode == 2) endGame();
  state.SetLabel(mode == 0 ? "hot" : mode == 1 ? "cold" : "standing frame");
}
BENCHMARK(BM_ClearPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
