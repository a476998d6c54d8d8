// The planet map seen from orbit, built on several threads. The noise of the
// samples, the costly part, runs on any thread; the jitter draws, whose number
// depends on the tile each sample makes, are taken on the calling thread in
// the order of a plain build, so that the cells and the shared sequence end
// exactly as a build on one thread leaves them.
#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "base/rounding.h"
#include "base/threads.h"
#include "gen/galaxy.h"
#include "gen/planet.h"
#include "gen/planet_sample.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "world/tables.h"

namespace {
struct BuildSettings {
  int threads = 0; // 0: all cores
};
BuildSettings buildSettings;

const Name planetName("planet");
constexpr int samplesPerCell = 16;
constexpr int32_t jitterAmount = 25; // planetMapTile's jitterTile(tile, 25)
constexpr int32_t sampleOffsets[4] = {1, 33, 65, 97};
constexpr int64_t samplesPerThread = 4096; // the least work worth a thread of its own

// A terrain sample's top colour before its jitter and which layers draw, or a
// gas giant's finished cell colour.
struct PendingSample {
  uint8_t r = 0, g = 0, b = 0;
  uint8_t drawingLayers = 0; // bit 0 top, bit 1 ground: symbol not 0
};

struct Build {
  PlanetNoise noise;                       // the tables the samples read
  const TerrainClasses* classes = nullptr; // the colours terrain samples take
  RandomSequence* sequence = nullptr;      // the jitter draws
  PlanetMap* map = nullptr;                // written by the calling thread only
  const std::atomic<bool>* cancel = nullptr;
  std::atomic<int32_t>* finishedRows = nullptr;
  PlanetShape shape;
  uint8_t palette = 0;
  int32_t extent = 0; // gas giants' band wrap
  int32_t columns = 0, rows = 0;
  // Written by the sampling threads, read by the calling thread, which alone
  // writes the map: terrain [row][column][sample], bands [row][column].
  std::vector<PendingSample> pending;
  std::vector<int32_t> offsets; // the jitter draws of the row being finished
  std::unique_ptr<std::atomic<uint8_t>[]> sampled; // per row: 1 once its samples are in
  std::atomic<int32_t> nextRow{0};
  void (*sampleRow)(Build&, int32_t) = nullptr;
  void (*finishRow)(Build&, int32_t) = nullptr; // calling thread, rows in order
};

uint8_t average(int sum) { return roundLowByte(sum / 16.0); }

Tile mapCell(uint8_t r, uint8_t g, uint8_t b) {
  return Tile(Glyph(176, r, g, b, planetName), Glyph(), 0, planetRotation);
}

// The x of every sample of a map row, cell by cell: j * 128 + b for each offset b.
const std::vector<double>& rowXs(int32_t columns, int32_t extent) {
  thread_local std::vector<double> xs;
  xs.clear();
  for (int32_t j = 0; j < columns; ++j)
    for (int32_t b : sampleOffsets)
      xs.push_back(extent > 0 ? wrapCoordinate(j * planetBlock + b, extent) : j * planetBlock + b);
  return xs;
}

// A build given up stops within a part of a row; the half-sampled row is
// never finished, as the finishing loop looks at the same flag first.
bool givenUp(const Build& build) {
  return build.cancel && build.cancel->load(std::memory_order_relaxed);
}

// Bands take no draw: a gas giant's cells are averaged where they are sampled.
void sampleBandRow(Build& build, int32_t i) {
  PendingSample* out = &build.pending[size_t(i) * size_t(build.columns)];
  for (int32_t j = 0; j < build.columns; ++j) out[j] = PendingSample();
  if (build.extent <= 0) return; // no space to wrap in: black samples
  thread_local std::vector<BandColour> colours;
  thread_local std::vector<int> sums;
  const std::vector<double>& xs = rowXs(build.columns, build.extent);
  colours.resize(xs.size());
  sums.assign(size_t(build.columns) * 3, 0);
  for (int32_t a : sampleOffsets) {
    if (givenUp(build)) return;
    double y = wrapCoordinate(i * planetBlock + a, build.extent);
    gasGiantBandRow(build.noise, xs.data(), y, xs.size(), build.extent, build.palette, colours.data());
    for (size_t k = 0; k < xs.size(); ++k) {
      int* sum = &sums[k / 4 * 3];
      sum[0] += colours[k].r, sum[1] += colours[k].g, sum[2] += colours[k].b;
    }
  }
  for (int32_t j = 0; j < build.columns; ++j)
    out[j].r = average(sums[j * 3]), out[j].g = average(sums[j * 3 + 1]), out[j].b = average(sums[j * 3 + 2]);
}

void finishBandRow(Build& build, int32_t i) {
  const PendingSample* in = &build.pending[size_t(i) * size_t(build.columns)];
  for (int32_t j = 0; j < build.columns; ++j, ++in) build.map->at(j, i) = mapCell(in->r, in->g, in->b);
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

void sampleTerrainRow(Build& build, int32_t i) {
  PendingSample* out = &build.pending[size_t(i) * size_t(build.columns) * samplesPerCell];
  thread_local std::vector<TerrainSample> samples;
  // Every sample lies inside the map: no wrap needed.
  const std::vector<double>& xs = rowXs(build.columns, 0);
  samples.resize(xs.size());
  for (int ai = 0; ai < 4; ++ai) {
    if (givenUp(build)) return;
    terrainSampleRow(build.noise, build.shape, xs.data(), xs.size(), i * planetBlock + sampleOffsets[ai],
                     samples.data());
    storeSampleRow(*build.classes, samples.data(), xs.size(), ai, out);
  }
}

void finishTerrainRow(Build& build, int32_t i) {
  const size_t first = size_t(i) * size_t(build.columns) * samplesPerCell;
  const size_t count = size_t(build.columns) * samplesPerCell;
  // The row's draws in one run, in the order planetMapTile's jitter takes them:
  // per sample the top's, then the ground's.
  size_t draws = 0;
  for (size_t k = 0; k < count; ++k) {
    uint8_t layers = build.pending[first + k].drawingLayers;
    draws += (layers & 1) + (layers >> 1);
  }
  build.offsets.resize(draws);
  randomIntsFrom(*build.sequence, -jitterAmount, jitterAmount, build.offsets.data(), draws);
  const PendingSample* in = &build.pending[first];
  const int32_t* offset = build.offsets.data();
  for (int32_t j = 0; j < build.columns; ++j) {
    int red = 0, green = 0, blue = 0;
    for (int k = 0; k < samplesPerCell; ++k, ++in) {
      Glyph top;
      top.r = in->r, top.g = in->g, top.b = in->b;
      if (in->drawingLayers & 1) shiftGlyph(top, *offset++);
      if (in->drawingLayers & 2) ++offset; // the ground's draw shows in no cell
      red += top.r, green += top.g, blue += top.b;
    }
    build.map->at(j, i) = mapCell(average(red), average(green), average(blue));
  }
}

// xs of the samples of cells first .. first + count - 1, four per cell.
void cellXs(int32_t first, int32_t count, int32_t extent, std::vector<double>& xs) {
  xs.clear();
  for (int32_t j = first; j < first + count; ++j)
    for (int32_t b : sampleOffsets)
      xs.push_back(extent > 0 ? wrapCoordinate(j * planetBlock + b, extent) : j * planetBlock + b);
}

void bandCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row, int32_t first,
               int32_t count, Tile* out) {
  if (inputs.extent <= 0) { // no space to wrap in: black samples, as a whole build has
    for (int32_t j = 0; j < count; ++j) out[j] = mapCell(0, 0, 0);
    return;
  }
  thread_local std::vector<double> xs;
  thread_local std::vector<BandColour> colours;
  cellXs(first, count, inputs.extent, xs);
  colours.resize(xs.size());
  std::vector<int> sums(size_t(count) * 3, 0);
  for (int32_t a : sampleOffsets) {
    double y = wrapCoordinate(row * planetBlock + a, inputs.extent);
    gasGiantBandRow(inputs.noise, xs.data(), y, xs.size(), inputs.extent, planet.palette, colours.data());
    for (size_t k = 0; k < xs.size(); ++k) {
      int* sum = &sums[k / 4 * 3];
      sum[0] += colours[k].r, sum[1] += colours[k].g, sum[2] += colours[k].b;
    }
  }
  for (int32_t j = 0; j < count; ++j)
    out[j] = mapCell(average(sums[j * 3]), average(sums[j * 3 + 1]), average(sums[j * 3 + 2]));
}

void terrainCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row, int32_t first,
                  int32_t count, Tile* out) {
  thread_local std::vector<double> xs;
  thread_local std::vector<TerrainSample> samples;
  thread_local std::vector<PendingSample> pending;
  cellXs(first, count, 0, xs);
  samples.resize(xs.size());
  pending.resize(size_t(count) * samplesPerCell);
  const PlanetShape shape{planet.width, planet.height, planet.kind};
  for (int ai = 0; ai < 4; ++ai) {
    terrainSampleRow(inputs.noise, shape, xs.data(), xs.size(), row * planetBlock + sampleOffsets[ai],
                     samples.data());
    storeSampleRow(*inputs.classes, samples.data(), xs.size(), ai, pending.data());
  }
  // Draw by draw as finishTerrainRow takes them.
  const PendingSample* in = pending.data();
  for (int32_t j = 0; j < count; ++j) {
    int red = 0, green = 0, blue = 0;
    for (int k = 0; k < samplesPerCell; ++k, ++in) {
      Glyph top;
      top.r = in->r, top.g = in->g, top.b = in->b;
      if (in->drawingLayers & 1) {
        int32_t offset = 0;
        randomIntsFrom(*inputs.sequence, -jitterAmount, jitterAmount, &offset, 1);
        shiftGlyph(top, offset);
      }
      if (in->drawingLayers & 2) skipDraws(*inputs.sequence, 1); // the ground's draw shows in no cell
      red += top.r, green += top.g, blue += top.b;
    }
    out[j] = mapCell(average(red), average(green), average(blue));
  }
}

void sampleOneRow(Build& build, int32_t i) {
  build.sampleRow(build, i);
  build.sampled[size_t(i)].store(1, std::memory_order_release);
  build.sampled[size_t(i)].notify_one();
}

void sampleRows(Build& build) {
  for (;;) {
    int32_t i = build.nextRow.fetch_add(1, std::memory_order_relaxed);
    if (i >= build.rows) return;
    sampleOneRow(build, i);
  }
}

// The calling thread samples rows too and, between them, finishes every row
// whose samples are in, strictly in row order. False if cancelled.
bool runBuild(Build& build, int threads) {
  std::vector<std::thread> workers;
  for (int n = 1; n < threads; ++n) {
    try {
      workers.emplace_back(sampleRows, std::ref(build));
    } catch (const std::system_error&) {
      break; // fewer threads; the calling thread still samples every row left
    }
  }
  bool cancelled = false;
  for (int32_t finished = 0; finished < build.rows;) {
    if (givenUp(build)) {
      cancelled = true;
      // The workers take no row after this; the ones they hold finish first.
      build.nextRow.store(build.rows, std::memory_order_relaxed);
      break;
    }
    if (build.sampled[size_t(finished)].load(std::memory_order_acquire)) {
      build.finishRow(build, finished++);
      if (build.finishedRows) build.finishedRows->store(finished, std::memory_order_relaxed);
      continue;
    }
    int32_t i = build.nextRow.fetch_add(1, std::memory_order_relaxed);
    if (i < build.rows) sampleOneRow(build, i);
    else build.sampled[size_t(finished)].wait(0, std::memory_order_acquire);
  }
  for (std::thread& worker : workers) worker.join();
  return !cancelled;
}
} // namespace

Tile planetMapBlock(uint8_t r, uint8_t g, uint8_t b) { return mapCell(r, g, b); }

uint64_t planetMapDraws(const Body& planet, int32_t columns, int32_t rows) {
  if (planet.kind == 1 || columns <= 0 || rows <= 0) return 0;
  return uint64_t(columns) * uint64_t(rows) * samplesPerCell;
}

void buildPlanetMapCells(const Body& planet, const PlanetBuildInputs& inputs, int32_t row,
                         int32_t first, int32_t count, Tile* out) {
  if (count <= 0) return;
  if (planet.kind == 1) bandCells(planet, inputs, row, first, count, out);
  else terrainCells(planet, inputs, row, first, count, out);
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

void buildPlanetMap(const Body& planet) {
  if (planet.kind == 0) return;
  PlanetBuildInputs inputs;
  inputs.noise = sharedPlanetNoise();
  inputs.classes = &terrainClasses;
  inputs.sequence = &sharedRandom();
  inputs.extent = planet.kind == 1 ? generatorSources.interstellar->extent : 0;
  inputs.threads = planetBuildThreads(planet.width / planetBlock, planet.height / planetBlock);
  buildPlanetMapInto(planetMap, planet, inputs);
}

bool buildPlanetMapInto(PlanetMap& map, const Body& planet, const PlanetBuildInputs& inputs) {
  if (planet.kind == 0) return true;
  resizePlanetMap(map, planet.width / planetBlock, planet.height / planetBlock);
  Build build;
  build.columns = map.columns;
  build.rows = map.rows;
  if (build.columns == 0 || build.rows == 0) return true;
  build.noise = inputs.noise;
  build.classes = inputs.classes;
  build.sequence = inputs.sequence;
  build.map = &map;
  build.cancel = inputs.cancel;
  build.finishedRows = inputs.finishedRows;
  build.shape = {planet.width, planet.height, planet.kind};
  build.sampled = std::make_unique<std::atomic<uint8_t>[]>(size_t(build.rows));
  if (planet.kind == 1) {
    build.extent = inputs.extent;
    build.palette = planet.palette;
    build.pending.resize(size_t(build.rows) * size_t(build.columns)); // one per cell
    build.sampleRow = sampleBandRow;
    build.finishRow = finishBandRow;
  } else {
    build.pending.resize(size_t(build.rows) * size_t(build.columns) * samplesPerCell);
    build.sampleRow = sampleTerrainRow;
    build.finishRow = finishTerrainRow;
  }
  return runBuild(build, std::max(1, std::min(inputs.threads, build.rows)));
}
