// Planet-map cells from their samples. A terrain piece's jitter draws are
// known before it is sampled (planetMapDraws), so any piece can be built
// alone from where the sequence stands at its first cell: pieces and whole
// rows may be made in any order, on any thread, and still be the cells, and
// leave the sequence, as a build on one thread in row order.
#include "gen/planet_pieces.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "base/rounding.h"
#include "base/threads.h"
#include "gen/galaxy.h"
#include "gen/planet.h"
#include "noise/random.h"
#include "world/tables.h"

namespace {
struct BuildSettings {
  int threads = 0; // 0: all cores
};
BuildSettings buildSettings;

constexpr int64_t samplesPerThread = 4096; // the least work worth a thread of its own
const Name planetName("planet");
constexpr int samplesPerCell = planetSamplesPerCell;
constexpr int32_t jitterAmount = 25; // planetMapTile's jitterTile(tile, 25)
constexpr int32_t sampleOffsets[4] = {1, 33, 65, 97};

// A terrain sample's top colour before its jitter and which layers draw.
struct PendingSample {
  uint8_t r = 0, g = 0, b = 0;
  uint8_t drawingLayers = 0; // bit 0 top, bit 1 ground: symbol not 0
};

uint8_t average(int sum) { return roundLowByte(sum / 16.0); }

// xs of the samples of cells first .. first + count - 1, four per cell.
void cellXs(int32_t first, int32_t count, int32_t extent, std::vector<double>& xs) {
  xs.clear();
  for (int32_t j = first; j < first + count; ++j)
    for (int32_t b : sampleOffsets)
      xs.push_back(extent > 0 ? wrapCoordinate(j * planetBlock + b, extent) : j * planetBlock + b);
}

// Bands take no draw: a gas giant's cells are averaged where they are sampled.
void bandCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row, int32_t first,
               int32_t count, Tile* out) {
  if (inputs.extent <= 0) { // no space to wrap in: black samples, as a whole build has
    for (int32_t j = 0; j < count; ++j) out[j] = planetMapBlock(0, 0, 0, inputs.turn);
    return;
  }
  thread_local std::vector<double> xs;
  thread_local std::vector<BandColour> colours;
  thread_local std::vector<int> sums;
  cellXs(first, count, inputs.extent, xs);
  colours.resize(xs.size());
  sums.assign(size_t(count) * 3, 0);
  for (int32_t a : sampleOffsets) {
    double y = wrapCoordinate(row * planetBlock + a, inputs.extent);
    gasGiantBandRow(inputs.noise, xs.data(), y, xs.size(), inputs.extent, planet.palette, colours.data());
    for (size_t k = 0; k < xs.size(); ++k) {
      int* sum = &sums[k / 4 * 3];
      sum[0] += colours[k].r, sum[1] += colours[k].g, sum[2] += colours[k].b;
    }
  }
  for (int32_t j = 0; j < count; ++j)
    out[j] = planetMapBlock(average(sums[j * 3]), average(sums[j * 3 + 1]), average(sums[j * 3 + 2]),
                            inputs.turn);
}

// The colours and drawn layers of sample row `ai` of a run of cells, four
// samples a cell across: sample k is cell k / 4, sample column k % 4.
void storeSampleRow(const TerrainClasses& classes, const TerrainSample* samples, size_t n, int ai,
                    PendingSample* out) {
  for (size_t k = 0; k < n; ++k) {
    const TerrainSample& s = samples[k];
    Tile t = terrainTile(classes, s.elevation, s.temperature, s.humidity, s.vegetation);
    PendingSample& p = out[k / 4 * samplesPerCell + size_t(ai) * 4 + k % 4];
    p.r = t.top.r, p.g = t.top.g, p.b = t.top.b;
    p.drawingLayers = uint8_t((t.top.symbol != 0) | (t.ground.symbol != 0) << 1);
  }
}

// The draws of `count` pending samples in one run, in the order
// planetMapTile's jitter takes them: per sample the top's, then the ground's;
// the ground's shows in no cell.
void jitterCells(const PendingSample* in, int32_t count, const PlanetBuildInputs& inputs, Tile* out) {
  thread_local std::vector<int32_t> offsets;
  size_t draws = 0;
  for (size_t k = 0; k < size_t(count) * samplesPerCell; ++k)
    draws += (in[k].drawingLayers & 1) + (in[k].drawingLayers >> 1);
  offsets.resize(draws);
  randomIntsFrom(*inputs.sequence, -jitterAmount, jitterAmount, offsets.data(), draws);
  const int32_t* offset = offsets.data();
  for (int32_t j = 0; j < count; ++j) {
    int red = 0, green = 0, blue = 0;
    for (int k = 0; k < samplesPerCell; ++k, ++in) {
      Glyph top;
      top.r = in->r, top.g = in->g, top.b = in->b;
      if (in->drawingLayers & 1) shiftGlyph(top, *offset++);
      if (in->drawingLayers & 2) ++offset;
      red += top.r, green += top.g, blue += top.b;
    }
    out[j] = planetMapBlock(average(red), average(green), average(blue), inputs.turn);
  }
}

// The pending samples of cells first .. first + count - 1 of `row`: the
// costly part, taking no draw. Any thread.
void sampleTerrainCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row,
                        int32_t first, int32_t count, PendingSample* out) {
  thread_local std::vector<double> xs;
  thread_local std::vector<TerrainSample> samples;
  // Every sample lies inside the map: no wrap needed.
  cellXs(first, count, 0, xs);
  samples.resize(xs.size());
  const PlanetShape shape{planet.width, planet.height, planet.kind};
  for (int ai = 0; ai < 4; ++ai) {
    terrainSampleRow(inputs.noise, shape, xs.data(), xs.size(), row * planetBlock + sampleOffsets[ai],
                     samples.data());
    storeSampleRow(*inputs.classes, samples.data(), xs.size(), ai, out);
  }
}

// A piece alone: from where the sequence stands at its first cell.
void terrainCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row, int32_t first,
                  int32_t count, Tile* out) {
  thread_local std::vector<PendingSample> pending;
  pending.resize(size_t(count) * samplesPerCell);
  sampleTerrainCells(planet, inputs, row, first, count, pending.data());
  jitterCells(pending.data(), count, inputs, out);
}

// A whole build. Its rows are sampled on any of its threads; a terrain row's
// draws, whose number only its samples tell when the classes hold empty
// symbols, are taken on the calling thread in row order.
struct WholeBuild {
  const Body* planet = nullptr;
  const PlanetBuildInputs* inputs = nullptr;
  PlanetMap* map = nullptr;
  bool terrain = false;
  std::vector<PendingSample> pending; // terrain: [row][column][sample]
  std::unique_ptr<std::atomic<uint8_t>[]> sampled; // per row: 1 once its samples are in
  std::atomic<int32_t> next{0};
};

bool givenUp(const WholeBuild& b) {
  return b.inputs->cancel && b.inputs->cancel->load(std::memory_order_relaxed);
}

void storeRow(PlanetMap& map, int32_t i, const Tile* row) {
  for (int32_t j = 0; j < map.columns; ++j) map.at(j, i) = row[j];
}

// Bands take no draw: a band row is finished by the thread that samples it.
void sampleRow(WholeBuild& b, int32_t i) {
  const int32_t columns = b.map->columns;
  if (b.terrain) {
    sampleTerrainCells(*b.planet, *b.inputs, i, 0, columns,
                       &b.pending[size_t(i) * size_t(columns) * samplesPerCell]);
  } else {
    thread_local std::vector<Tile> row;
    row.resize(size_t(columns));
    bandCells(*b.planet, *b.inputs, i, 0, columns, row.data());
    storeRow(*b.map, i, row.data());
  }
  b.sampled[size_t(i)].store(1, std::memory_order_release);
  b.sampled[size_t(i)].notify_one();
}

void finishRow(WholeBuild& b, int32_t i) {
  if (!b.terrain) return;
  thread_local std::vector<Tile> row;
  const int32_t columns = b.map->columns;
  row.resize(size_t(columns));
  jitterCells(&b.pending[size_t(i) * size_t(columns) * samplesPerCell], columns, *b.inputs, row.data());
  storeRow(*b.map, i, row.data());
}

void sampleRows(WholeBuild& b) {
  for (;;) {
    if (givenUp(b)) return;
    const int32_t i = b.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= b.map->rows) return;
    sampleRow(b, i);
  }
}

// The calling thread samples rows too and, between them, finishes every row
// whose samples are in, strictly in row order. The rows finished.
int32_t runRows(WholeBuild& b, int threads) {
  std::vector<std::thread> workers;
  for (int n = 1; n < threads; ++n) {
    try {
      workers.emplace_back(sampleRows, std::ref(b));
    } catch (const std::system_error&) {
      break; // fewer threads; the calling thread still samples every row left
    }
  }
  const int32_t rows = b.map->rows;
  int32_t finished = 0;
  while (finished < rows && !givenUp(b)) {
    if (b.sampled[size_t(finished)].load(std::memory_order_acquire)) {
      finishRow(b, finished++);
      continue;
    }
    const int32_t i = b.next.fetch_add(1, std::memory_order_relaxed);
    if (i < rows) sampleRow(b, i);
    else b.sampled[size_t(finished)].wait(0, std::memory_order_acquire);
  }
  b.next.store(rows, std::memory_order_relaxed); // given up: no worker takes another row
  for (std::thread& worker : workers) worker.join();
  return finished;
}
} // namespace

Tile planetMapBlock(uint8_t r, uint8_t g, uint8_t b, TileAnimator turn) {
  return Tile(Glyph(176, r, g, b, planetName), Glyph(), 0, turn);
}

uint64_t planetMapDraws(const Body& planet, int32_t columns, int32_t rows) {
  if (planet.kind == GasGiant || columns <= 0 || rows <= 0) return 0;
  return uint64_t(columns) * uint64_t(rows) * samplesPerCell;
}

void buildPlanetMapCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row,
                         int32_t first, int32_t count, Tile* out) {
  if (count <= 0) return;
  if (planet.kind == GasGiant) bandCells(planet, inputs, row, first, count, out);
  else terrainCells(planet, inputs, row, first, count, out);
}

bool buildPlanetMapInto(PlanetMap& map, const Body& planet, const PlanetBuildInputs& inputs) {
  if (planet.kind == Sun) return true;
  resizeAnyPlanetMap(map, planet.width / planetBlock, planet.height / planetBlock);
  if (map.columns == 0 || map.rows == 0) return true;
  WholeBuild b;
  b.planet = &planet;
  b.inputs = &inputs;
  b.map = &map;
  b.terrain = planet.kind != GasGiant;
  if (b.terrain) b.pending.resize(size_t(map.rows) * size_t(map.columns) * samplesPerCell);
  b.sampled = std::make_unique<std::atomic<uint8_t>[]>(size_t(map.rows));
  const int32_t finished = runRows(b, std::max(1, std::min(inputs.threads, map.rows)));
  if (inputs.finishedRows) inputs.finishedRows->store(finished, std::memory_order_relaxed);
  return finished == map.rows;
}

void resizeAnyPlanetMap(PlanetMap& map, int32_t columns, int32_t rows) {
  if (columns < 0 || rows < 0 || columns > planetMapStoreSide || rows > planetMapStoreSide)
    columns = rows = 0;
  if (!map.cells.assign(size_t(columns) * size_t(rows))) columns = rows = 0;
  map.columns = columns;
  map.rows = rows;
}

std::vector<uint8_t> planetMapColours(const PlanetMap& map) {
  std::vector<uint8_t> rgb;
  rgb.reserve(map.cells.size() * 3);
  for (const Tile& cell : map.cells) rgb.insert(rgb.end(), {cell.top.r, cell.top.g, cell.top.b});
  return rgb;
}

void setPlanetBuildThreads(int count) { buildSettings.threads = std::max(0, count); }

int planetBuildCores() { return usableCores(); }

int planetBuildThreads(int32_t columns, int32_t rows) {
  const int cores = planetBuildCores();
  int n = buildSettings.threads;
  if (n == 0) {
    // Starting a thread costs about as much as a few hundred samples: small
    // maps are done before more threads would have started.
    int64_t samples = int64_t(std::max(0, columns)) * std::max(0, rows) * samplesPerCell;
    n = int(std::min<int64_t>(cores, samples / samplesPerThread));
  }
  return std::max(1, std::min({n, cores, rows}));
}

void resetPlanetBuildSettings() { buildSettings = BuildSettings(); }

void yieldToTheFrames() {
#if defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}
