// Completing the planet map in use. The map is cut into pieces of a row;
// each piece is claimed once, by a worker or by the main thread, and only
// its claimer writes its cells, publishing them with the piece's state. A
// terrain piece's jitter draws are known in advance (planetMapDraws), so any
// piece can be built alone from the sequence at its row's start: the pieces
// may come in any order and still make the cells of a build in row order.
//
// The record is the main thread's; the workers read what is set before they
// start and write only the cells and colours of pieces they claimed, the
// states and the count left. The main thread reads a piece's cells after
// its state says built, and the colours once the count left is 0.
#include "gen/planet_progress.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "gen/planet.h"
#include "gen/planet_cache.h"
#include "gen/planet_pieces.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "platform/timers.h"
#include "world/tables.h"
#include "world/view_geometry.h"

namespace {
constexpr int32_t pieceColumns = 8;
enum : uint8_t { pieceFree, pieceClaimed, pieceBuilt };

struct Completion {
  // Set before the workers start; read only after.
  Body planet;
  NoiseTable tables[5]; // 1 to 4: copies, so a reseed of the shared ones meanwhile changes nothing
  TerrainClasses classes;
  int32_t extent = 0, columns = 0, rows = 0, piecesPerRow = 0;
  int32_t keyExtent = 0; // the extent the entry gave, as the cache compares it
  std::vector<RandomSequence> rowStarts; // terrain: the sequence where each row's draws begin
  std::vector<int32_t> order;            // the pieces as the workers take them
  TileAnimator turn = nullptr;           // every cell's animator
  Tile* cells = nullptr;                 // the map's, column-major
  std::vector<uint8_t> colours;          // the same cells in the kept form
  std::shared_ptr<const std::vector<uint8_t>> source; // a kept map's: cells are decoded from it
  bool kept = false;                     // colours handed to the cache
  // Shared with the workers.
  std::unique_ptr<std::atomic<uint8_t>[]> state; // per piece
  std::atomic<int32_t> left{0}, next{0};
  std::atomic<bool> cancel{false};
  std::vector<std::thread> workers;
};

void joinWorkers(Completion& c) {
  c.cancel.store(true, std::memory_order_relaxed);
  for (std::thread& worker : c.workers) worker.join();
  c.workers.clear();
}

// At exit the workers are joined, and nothing is kept: the kept maps may be
// gone already.
struct Slot {
  std::unique_ptr<Completion> completion;
  ~Slot() {
    if (completion) joinWorkers(*completion);
  }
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

void buildPiece(const Completion& c, int32_t piece, Tile* out) {
  const int32_t row = piece / c.piecesPerRow, first = piece % c.piecesPerRow * pieceColumns;
  const int32_t count = std::min(pieceColumns, c.columns - first);
  if (c.source) {
    for (int32_t j = 0; j < count; ++j) {
      const uint8_t* rgb = &(*c.source)[(size_t(first + j) * size_t(c.rows) + size_t(row)) * 3];
      out[j] = planetMapBlock(rgb[0], rgb[1], rgb[2], c.turn);
    }
    return;
  }
  PlanetBuildInputs inputs;
  for (int t = 1; t <= 4; ++t) inputs.noise.table[t] = &c.tables[t];
  inputs.classes = &c.classes;
  inputs.turn = c.turn;
  inputs.extent = c.extent;
  if (c.rowStarts.empty()) { // no draws: no sequence to set up
    buildPlanetMapCells(c.planet, inputs, row, first, count, out);
    return;
  }
  RandomSequence sequence = c.rowStarts[size_t(row)];
  skipDraws(sequence, planetMapDraws(c.planet, first, 1));
  inputs.sequence = &sequence;
  buildPlanetMapCells(c.planet, inputs, row, first, count, out);
}

// Claimed: builds into the map and publishes.
void buildClaimed(Completion& c, int32_t piece) {
  Tile built[pieceColumns];
  buildPiece(c, piece, built);
  const int32_t row = piece / c.piecesPerRow, first = piece % c.piecesPerRow * pieceColumns;
  for (int32_t j = first; j < std::min(first + pieceColumns, c.columns); ++j) {
    const size_t cell = size_t(j) * size_t(c.rows) + size_t(row);
    const Glyph& top = built[j - first].top;
    c.cells[cell] = built[j - first];
    if (c.source) continue;
    c.colours[cell * 3] = top.r, c.colours[cell * 3 + 1] = top.g, c.colours[cell * 3 + 2] = top.b;
  }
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

// The pieces of the cells an orbit view centred on the disc shows, for a
// disc of radius m.
void addViewPieces(Completion& c, int64_t m, bool backwards) {
  if (m < 1) return;
  const uint64_t ticks = clockTicks();
  for (int i = -viewRadius; i <= viewRadius; ++i) {
    const int dy = backwards ? -i : i;
    int32_t last = -1;
    for (int k = -viewRadius; k <= viewRadius; ++k) {
      const TurnedCell cell = turnedCell(backwards ? -k : k, dy, m, ticks);
      if (cell.row >= c.rows || cell.column >= c.columns) continue;
      const int32_t piece = int32_t(cell.row) * c.piecesPerRow + int32_t(cell.column) / pieceColumns;
      if (piece != last) c.order.push_back(piece);
      last = piece;
    }
  }
}

// The first frame's cells come from orbitTile (m = H / 256): the workers
// take them from the far end while the frame builds them from its start,
// then take the cells planetRotation turns them into from the next frame
// on (m = H / 128), then every piece.
void orderPieces(Completion& c) {
  addViewPieces(c, c.rows / 2, true);
  addViewPieces(c, c.rows, false);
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

void keepCompletion() {
  Completion* c = slot.completion.get();
  if (!c || c->kept || c->left.load(std::memory_order_acquire) != 0) return;
  keepPlanetMap(planetMapKey(c->planet, c->keyExtent), std::move(c->colours));
  c->kept = true;
}

void stopCompletion() {
  if (!slot.completion) return;
  keepCompletion();
  joinWorkers(*slot.completion);
  spot = SpotPiece();
  slot.completion.reset();
}

namespace {
// The record of a completion of `map`, as big as the planet's map now.
std::unique_ptr<Completion> newCompletion(PlanetMap& map, const Body& planet, int32_t extent,
                                          TileAnimator turn) {
  auto c = std::make_unique<Completion>();
  c->planet = planet;
  c->extent = planet.kind == GasGiant ? extent : 0;
  c->keyExtent = extent;
  c->turn = turn;
  c->columns = map.columns;
  c->rows = map.rows;
  c->piecesPerRow = (c->columns + pieceColumns - 1) / pieceColumns;
  c->cells = map.cells.data();
  return c;
}

void launch(std::unique_ptr<Completion> c, int32_t builtRows) {
  const int32_t pieces = c->rows * c->piecesPerRow;
  const int32_t done = std::clamp(builtRows, 0, c->rows) * c->piecesPerRow;
  c->state = std::make_unique<std::atomic<uint8_t>[]>(size_t(pieces));
  for (int32_t p = 0; p < done; ++p) c->state[size_t(p)].store(pieceBuilt, std::memory_order_relaxed);
  c->left.store(pieces - done, std::memory_order_relaxed);
  if (done == pieces) return;
  orderPieces(*c);
  slot.completion = std::move(c);
  startWorkers(*slot.completion);
}
} // namespace

void startCompletion(PlanetMap& map, const Body& planet, int32_t extent, int32_t builtRows,
                     TileAnimator turn) {
  stopCompletion();
  if (planet.kind == Sun || map.columns == 0 || map.rows == 0) return;
  auto c = newCompletion(map, planet, extent, turn);
  for (int t = 1; t <= 4; ++t) c->tables[t] = noiseTable(t);
  c->classes = terrainClasses;
  // The rows built already; the rest is filled in piece by piece.
  if (builtRows > 0) c->colours = planetMapColours(map);
  else c->colours.assign(map.cells.size() * 3, 0);
  RandomSequence& shared = sharedRandom();
  const uint64_t rowDraws = planetMapDraws(planet, c->columns, 1);
  if (rowDraws > 0) {
    c->rowStarts.reserve(size_t(c->rows));
    for (int32_t i = 0; i < c->rows; ++i) {
      c->rowStarts.push_back(shared);
      skipDraws(shared, rowDraws);
    }
  }
  launch(std::move(c), builtRows);
}

void startDecoding(PlanetMap& map, const Body& planet, int32_t extent,
                   std::shared_ptr<const std::vector<uint8_t>> colours, TileAnimator turn) {
  stopCompletion();
  if (!colours || colours->size() != map.cells.size() * 3) return;
  auto c = newCompletion(map, planet, extent, turn);
  c->source = std::move(colours);
  c->kept = true;
  launch(std::move(c), 0);
}

Tile completedCell(const PlanetMap& map, int32_t column, int32_t row) {
  Completion* c = slot.completion.get();
  if (!c || c->left.load(std::memory_order_acquire) == 0) return map.at(column, row);
  const int32_t piece = row * c->piecesPerRow + column / pieceColumns;
  std::atomic<uint8_t>& state = c->state[size_t(piece)];
  if (state.load(std::memory_order_acquire) == pieceBuilt) return map.at(column, row);
  if (claim(*c, piece)) {
    buildClaimed(*c, piece);
    return map.at(column, row);
  }
  if (spot.owner != c || spot.piece != piece) {
    buildPiece(*c, piece, spot.cells);
    spot.owner = c;
    spot.piece = piece;
  }
  return spot.cells[column % pieceColumns];
}

void finishCompletion() {
  Completion* c = slot.completion.get();
  if (!c) return;
  for (int32_t p = 0; p < c->rows * c->piecesPerRow; ++p)
    if (claim(*c, p)) buildClaimed(*c, p);
  for (std::thread& worker : c->workers) worker.join();
  c->workers.clear();
}

bool completionDone() {
  return !slot.completion || slot.completion->left.load(std::memory_order_acquire) == 0;
}
