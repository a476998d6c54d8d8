// Whole frames of the game on the headless platform, against the least any
// frame pays (clearing a page and copying it once), and with the present of
// a surface holding one picture, as the browser's canvas does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allocations.h"
#include "app/game.h"
#include "platform/headless/headless.h"
#include "platform/mirror.h"
#include "platform/platform.h"
#include "gen/galaxy.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "world/transition.h"
#include "world/view.h"

namespace {
void startHeadless() {
  usePlatform(headlessBackend());
  postKey(" "); // past the title screen
  FILE* sink = std::fopen("/dev/null", "w");
  startGame({"quorvane"}, sink, sink);
  std::fclose(sink);
}

// Runs `frame` for every iteration, with the heap allocations per frame.
template <typename Frame>
void measureFrames(benchmark::State& state, Frame frame) {
  uint64_t before = heapAllocations();
  for (auto _ : state) frame();
  uint64_t made = heapAllocations() - before;
  state.counters["allocations"] =
      benchmark::Counter(double(made), benchmark::Counter::kAvgIterations);
}

void BM_PageFloor(benchmark::State& state) {
  usePlatform(headlessBackend());
  std::vector<uint32_t> shown(size_t(screenWidth) * screenHeight);
  for (auto _ : state) {
    clearPage();
    std::memcpy(shown.data(), drawingPage().pixels.data(), shown.size() * 4);
    benchmark::DoNotOptimize(shown.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageFloor)->Unit(benchmark::kMicrosecond);

// The craft at rest in inter-stellar space: only animated cells regenerate.
void BM_FrameStanding(benchmark::State& state) {
  startHeadless();
  runFrame();
  measureFrames(state, [] { runFrame(); });
  endGame();
}
BENCHMARK(BM_FrameStanding)->Unit(benchmark::kMicrosecond);

// The craft crossing one inter-stellar cell per frame: a new column every frame.
void BM_FrameSteady(benchmark::State& state) {
  startHeadless();
  runFrame();
  measureFrames(state, [] {
    gameLoop.craft.x += 1;
    runFrame();
  });
  endGame();
}
BENCHMARK(BM_FrameSteady)->Unit(benchmark::kMicrosecond);

// The present of a surface that holds one picture (the browser's canvas):
// the picture and its canvas bytes brought up cell by cell.
PictureMirror onePicture;
void presentOnePicture(const Page& page) {
  updateMirror(onePicture, page);
  benchmark::DoNotOptimize(onePicture.rgba.data());
}

// BM_FrameStanding and BM_FrameSteady (range 1) with that present.
void BM_FrameOnePicture(benchmark::State& state) {
  static const PlatformBackend backend = [] {
    PlatformBackend b = headlessBackend();
    b.present = presentOnePicture;
    return b;
  }();
  usePlatform(backend);
  onePicture = PictureMirror();
  postKey(" ");
  FILE* sink = std::fopen("/dev/null", "w");
  startGame({"quorvane"}, sink, sink);
  std::fclose(sink);
  runFrame();
  const bool moving = state.range(0) != 0;
  measureFrames(state, [moving] {
    if (moving) gameLoop.craft.x += 1;
    runFrame();
  });
  endGame();
  state.SetLabel(moving ? "steady" : "standing");
}
BENCHMARK(BM_FrameOnePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int waterCells(const ViewGrid& grid) {
  int water = 0;
  for (const Tile& tile : grid.tiles) water += tile.top.name == "water";
  return water;
}

// Standing on the gaia planet of the system east of the start, on the
// wettest view of a coarse search of its map.
void BM_FrameWater(benchmark::State& state) {
  startHeadless();
  if (!gotoLocation("4194345,4194292#480,467#-1,-1#512,256", gameLoop.craft, gameLoop.view)) {
    state.SkipWithError("no planet map at the bench location");
    return;
  }
  int best = -1;
  double bestX = 0, bestY = 0;
  for (int y = 36; y < worldState.planet.height; y += 73)
    for (int x = 36; x < worldState.planet.width; x += 73) {
      refreshViewGrid(gameLoop.view, x, y, 36, 36);
      int water = waterCells(gameLoop.view);
      if (water > best) best = water, bestX = x, bestY = y;
    }
  gameLoop.craft.x = bestX;
  gameLoop.craft.y = bestY;
  gameLoop.view.markStale();
  for (int i = 0; i < 30; ++i) runFrame(); // past the level-change blend
  measureFrames(state, [] { runFrame(); });
  state.counters["water"] = double(waterCells(gameLoop.view)) / viewCells;
  endGame();
}
BENCHMARK(BM_FrameWater)->Unit(benchmark::kMicrosecond);

// Star systems near the start, to enter a different one each time: a system
// entered again would find its noise tables already built.
std::vector<std::string> systemsNearTheStart(size_t count) {
  std::vector<std::string> paths;
  for (int32_t y = 4194292; paths.size() < count && y < 4194292 + 200; ++y)
    for (int32_t x = 4194312; paths.size() < count && x < 4194312 + 200; ++x)
      if (starSystemMarker(x, y).symbol != 0)
        paths.push_back(std::to_string(x) + "," + std::to_string(y) + "#480,440");
  return paths;
}

// Entering a star system by its path and the first frame there: the system
// built, all 5,329 cells generated and the blend from the view before begun.
void BM_FrameLevelEntry(benchmark::State& state) {
  startHeadless();
  runFrame();
  const std::vector<std::string> systems = systemsNearTheStart(64);
  if (systems.size() < 2) {
    state.SkipWithError("no star systems near the start");
    endGame();
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    const std::string& system = systems[next++ % systems.size()];
    if (!gotoLocation(system, gameLoop.craft, gameLoop.view) || worldState.level != SolarSystem) {
      state.SkipWithError("a star system near the start could not be entered");
      break;
    }
    runFrame();
  }
  state.counters["systems"] = double(systems.size());
  endGame();
}
BENCHMARK(BM_FrameLevelEntry)->Unit(benchmark::kMicrosecond);
// A frame in the middle of a running blend with the noise mask.
void BM_FrameTransition(benchmark::State& state) {
  startHeadless();
  runFrame();
  measureFrames(state, [] {
    levelBlend.transitionMask = noiseMask;
    gameLoop.fade = 0.5f;
    runFrame();
  });
  endGame();
}
BENCHMARK(BM_FrameTransition)->Unit(benchmark::kMicrosecond);

} // namespace

// The frames of the heaviest entries of the tour, each from inter-stellar
// space: a /goto onto a landing area of a rocky planet, and straight into
// the orbit of the widest gas giant near the start; the entry and its first
// frames, time per entry.
void entryFrames(benchmark::State& state, const std::vector<std::string>& paths, int frames) {
  startHeadless();
  runFrame();
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gotoLocation("4194312,4194252", gameLoop.craft, gameLoop.view);
    runFrame();
    state.ResumeTiming();
    gotoLocation(paths[next++ % paths.size()], gameLoop.craft, gameLoop.view);
    for (int i = 0; i < frames; ++i) runFrame();
  }
  endGame();
}

void BM_FrameLandingAreaEntry(benchmark::State& state) {
  std::vector<std::string> areas;
  for (int i = 0; i < 16; ++i)
    areas.push_back("4194312,4194252#558,551#-1,-1#" + std::to_string(20 + 7 * i) + ",40#64,64");
  entryFrames(state, areas, 1);
}
BENCHMARK(BM_FrameLandingAreaEntry)->Unit(benchmark::kMicrosecond);

void BM_FrameGiantOrbitEntry(benchmark::State& state) {
  entryFrames(state, {"4194312,4194252#541,584#-1,-1"}, int(state.range(0)));
}
BENCHMARK(BM_FrameGiantOrbitEntry)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
