// Completing the planet map in use. The map is cut into pieces of a row;
// each piece is claimed once, by a worker or by the main thread, and only
// its claimer writes its cells, publishing them with the piece's state. A
// terrain piece's jitter draws are known in advance (planetMapDraws), so any
// piece can be built alone from the sequence at its row's start: the pieces
// may come in any order and still make the cells of a build in row order.
//
// The record is the main thread's; the workers read what is set before they
// start and write only the cells of pieces they claimed, the states and the
// count left.
#include "gen/planet_progress.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "gen/planet.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "platform/timers.h"
#include "world/tables.h"

namespace {
constexpr int32_t pieceColumns = 8;
constexpr int viewReach = 36; // the view's radius in cells
enum : uint8_t { pieceFree, pieceClaimed, pieceBuilt };

struct Completion {
  // Set before the workers start; read only after.
  Body planet;
  NoiseTable tables[5]; // 1 to 4: copies, so a reseed of the shared ones meanwhile changes nothing
  TerrainClasses classes;
  int32_t extent = 0, columns = 0, rows = 0, piecesPerRow = 0;
  std::vector<RandomSequence> rowStarts; // terrain: the sequence where each row's draws begin
  std::vector<int32_t> order;            // the pieces as the workers take them
  Tile* cells = nullptr;                 // planetMap's, column-major
  // Shared with the workers.
  std::unique_ptr<std::atomic<uint8_t>[]> state; // per piece
  std::atomic<int32_t> left{0}, next{0};
  std::atomic<bool> cancel{false};
  std::vector<std::thread> workers;
};

struct Slot {
  std::unique_ptr<Completion> completion;
  ~Slot() { stopPlanetMap(); }
};
Slot slot;

// A piece a worker holds, built again for the frame: the main thread never
// waits for a thread that may not be running.
struct SpotPiece {
  const Completion* owner = nullptr;
  int32_t piece = -1;
  Tile cells[pieceColumns];
};
SpotPiece spot;

void yieldToTheFrames() {
#if defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

void buildPiece(const Completion& c, int32_t piece, Tile* out) {
  const int32_t row = piece / c.piecesPerRow, first = piece % c.piecesPerRow * pieceColumns;
  const int32_t count = std::min(pieceColumns, c.columns - first);
  PlanetBuildInputs inputs;
  for (int t = 1; t <= 4; ++t) inputs.noise.table[t] = &c.tables[t];
  inputs.classes = &c.classes;
  inputs.extent = c.extent;
  RandomSequence sequence;
  if (!c.rowStarts.empty()) {
    sequence = c.rowStarts[size_t(row)];
    skipDraws(sequence, planetMapDraws(c.planet, first, 1));
    inputs.sequence = &sequence;
  }
  buildPlanetMapCells(c.planet, inputs, row, first, count, out);
}

// Claimed: builds into the map and publishes.
void buildClaimed(Completion& c, int32_t piece) {
  Tile built[pieceColumns];
  buildPiece(c, piece, built);
  const int32_t row = piece / c.piecesPerRow, first = piece % c.piecesPerRow * pieceColumns;
  for (int32_t j = first; j < std::min(first + pieceColumns, c.columns); ++j)
    c.cells[size_t(j) * size_t(c.rows) + size_t(row)] = built[j - first];
  c.state[size_t(piece)].store(pieceBuilt, std::memory_order_release);
  c.left.fetch_sub(1, std::memory_order_acq_rel);
}

bool claim(Completion& c, int32_t piece) {
  uint8_t expected = pieceFree;
  return c.state[size_t(piece)].compare_exchange_strong(expected, pieceClaimed,
                                                        std::memory_order_acquire);
}

void work(Completion& c) {
  yieldToTheFrames();
  const int32_t total = int32_t(c.order.size());
  while (!c.cancel.load(std::memory_order_relaxed)) {
    int32_t k = c.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= total) return;
    if (claim(c, c.order[size_t(k)])) buildClaimed(c, c.order[size_t(k)]);
  }
}

int64_t wrap(int64_t v, int64_t m) { return (v % m + m) % m; }

// The pieces of the cells an orbit view centred on the disc shows, for a
// disc of radius m: rows (y - 512 + m) mod m, columns turning with the clock.
void addViewPieces(Completion& c, int64_t m, bool backwards) {
  if (m < 1) return;
  const int64_t spin = int64_t(clockTicks() % uint64_t(2 * m));
  for (int i = -viewReach; i <= viewReach; ++i) {
    const int dy = backwards ? -i : i;
    const int64_t row = wrap(dy + m, m);
    int32_t last = -1;
    for (int k = -viewReach; k <= viewReach; ++k) {
      const int64_t column = wrap((backwards ? -k : k) + m + spin, 2 * m);
      if (row >= c.rows || column >= c.columns) continue;
      const int32_t piece = int32_t(row) * c.piecesPerRow + int32_t(column) / pieceColumns;
      if (piece != last) c.order.push_back(piece);
      last = piece;
    }
  }
}

// The first frame's cells come from orbitTile (m = H / 256), which the frame
// builds itself as it reaches them; the workers begin with the cells
// planetRotation turns them into from the next frame on (m = H / 128), then
// meet the frame from the far end of its cells, then take every piece.
void orderPieces(Completion& c) {
  addViewPieces(c, c.rows, false);
  addViewPieces(c, c.rows / 2, true);
  for (int32_t p = 0; p < c.rows * c.piecesPerRow; ++p) c.order.push_back(p);
}

void startWorkers(Completion& c) {
  if (!threadsAvailable) return; // the frames build what they show
  // One core is the frames'.
  const int count = std::max(1, planetBuildThreads(c.columns, c.rows) - 1);
  for (int n = 0; n < count; ++n) {
    try {
      c.workers.emplace_back(work, std::ref(c));
    } catch (const std::system_error&) {
      return; // fewer workers; the frames build what none has
    }
  }
}
} // namespace

void stopPlanetMap() {
  if (!slot.completion) return;
  Completion& c = *slot.completion;
  c.cancel.store(true, std::memory_order_relaxed);
  for (std::thread& worker : c.workers) worker.join();
  spot = SpotPiece();
  slot.completion.reset();
}

void completePlanetMap(const Body& planet, int32_t extent, int32_t builtRows) {
  stopPlanetMap();
  RandomSequence& shared = sharedRandom();
  const int32_t columns = planetMap.columns, rows = planetMap.rows;
  if (planet.kind == 0 || columns == 0 || rows == 0) return;
  auto c = std::make_unique<Completion>();
  c->planet = planet;
  for (int t = 1; t <= 4; ++t) c->tables[t] = noiseTable(t);
  c->classes = terrainClasses;
  c->extent = planet.kind == 1 ? extent : 0;
  c->columns = columns;
  c->rows = rows;
  c->piecesPerRow = (columns + pieceColumns - 1) / pieceColumns;
  c->cells = planetMap.cells.data();
  const uint64_t rowDraws = planetMapDraws(planet, columns, 1);
  if (rowDraws > 0) {
    c->rowStarts.reserve(size_t(rows));
    for (int32_t i = 0; i < rows; ++i) {
      c->rowStarts.push_back(shared);
      skipDraws(shared, rowDraws);
    }
  }
  const int32_t pieces = rows * c->piecesPerRow;
  const int32_t done = std::clamp(builtRows, 0, rows) * c->piecesPerRow;
  c->state = std::make_unique<std::atomic<uint8_t>[]>(size_t(pieces));
  for (int32_t p = 0; p < done; ++p) c->state[size_t(p)].store(pieceBuilt, std::memory_order_relaxed);
  c->left.store(pieces - done, std::memory_order_relaxed);
  if (done == pieces) return;
  orderPieces(*c);
  slot.completion = std::move(c);
  startWorkers(*slot.completion);
}

void enterPlanetMap(const Body& planet, int32_t extent) {
  stopPlanetMap();
  resizePlanetMap(planet.width / planetBlock, planet.height / planetBlock);
  completePlanetMap(planet, extent, 0);
}

Tile planetMapCell(int32_t column, int32_t row) {
  Completion* c = slot.completion.get();
  if (!c || c->left.load(std::memory_order_acquire) == 0) return planetMap.at(column, row);
  const int32_t piece = row * c->piecesPerRow + column / pieceColumns;
  std::atomic<uint8_t>& state = c->state[size_t(piece)];
  if (state.load(std::memory_order_acquire) == pieceBuilt) return planetMap.at(column, row);
  if (claim(*c, piece)) {
    buildClaimed(*c, piece);
    return planetMap.at(column, row);
  }
  if (spot.owner != c || spot.piece != piece) {
    buildPiece(*c, piece, spot.cells);
    spot.owner = c;
    spot.piece = piece;
  }
  return spot.cells[column % pieceColumns];
}

void finishPlanetMap() {
  Completion* c = slot.completion.get();
  if (!c) return;
  for (int32_t p = 0; p < c->rows * c->piecesPerRow; ++p)
    if (claim(*c, p)) buildClaimed(*c, p);
  for (std::thread& worker : c->workers) worker.join();
  c->workers.clear();
}

bool planetMapComplete() {
  return !slot.completion || slot.completion->left.load(std::memory_order_acquire) == 0;
}
