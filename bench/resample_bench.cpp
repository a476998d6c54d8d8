// The client-side resample of a whole page: shrunk into a small window and
// enlarged by a fraction for a fullscreen fill, the part of a frame that
// grows with the picture. BM_Resample/<width>/<height>.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/platform.h"
#include "platform/shrink.h"

namespace {

void BM_Resample(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<uint32_t> page(size_t(screenWidth) * screenHeight);
  std::mt19937 random(1);
  for (uint32_t& p : page) p = 0xFF000000u | (random() & 0xFFFFFF);
  ShrinkPlan plan;
  planResample(plan, width, height);
  std::vector<uint32_t> out(size_t(width) * height);
  for (auto _ : state) {
    int first = 0, last = 0;
    resampleRows(plan, page.data(), 0, screenHeight - 1, out.data(), first, last);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Resample)->Args({800, 600})->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);

} // namespace
