// Whole frames of the game on the headless platform.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/game.h"
#include "app/platform/platform.h"

static void startHeadless() {
  usePlatform(headlessBackend());
  postKey(" ");
  FILE* sink = std::fopen("/dev/null", "w");
  startGame({"quorvane"}, sink, sink);
  std::fclose(sink);
}

// The craft at rest: only animated cells regenerate.
static void BM_StandingFrame(benchmark::State& state) {
  startHeadless();
  for (auto _ : state) runFrame();
  endGame();
}
BENCHMARK(BM_StandingFrame)->Unit(benchmark::kMicrosecond);

// The craft moving one cell per frame: a new column of cells every frame.
static void BM_SteadyFlightFrame(benchmark::State& state) {
  startHeadless();
  for (auto _ : state) {
    gameLoop.craft.x += 1;
    runFrame();
  }
  endGame();
}
BENCHMARK(BM_SteadyFlightFrame)->Unit(benchmark::kMicrosecond);
