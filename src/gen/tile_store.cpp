// Tile storage in anonymous pages: the kernel hands them out zero-filled and
// makes them resident only when written.
#include "gen/tile_store.h"

#include <sys/mman.h>

#include <cstring>
#include <type_traits>
#include <utility>

// Cells are never constructed one by one: zero bytes must already be a valid,
// empty Tile (null name, null animator; tests check the bytes), and nothing
// runs at destruction.
static_assert(std::is_trivially_copyable_v<Tile>);
static_assert(std::is_trivially_destructible_v<Tile>);

namespace {
Tile* mapZeroedTiles(size_t count) {
  if (count > SIZE_MAX / sizeof(Tile)) return nullptr;
  void* p = mmap(nullptr, count * sizeof(Tile), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<Tile*>(p);
}
} // namespace

TileStore::TileStore(const TileStore& other) {
  // Copies every byte, written or not; a copy is rare and must be a full value.
  if (assign(other.count_) && count_ > 0)
    std::memcpy(static_cast<void*>(cells_), other.cells_, count_ * sizeof(Tile));
}

TileStore& TileStore::operator=(const TileStore& other) {
  if (this != &other) *this = TileStore(other);
  return *this;
}

TileStore::TileStore(TileStore&& other) noexcept
    : cells_(std::exchange(other.cells_, nullptr)), count_(std::exchange(other.count_, 0)) {}

TileStore& TileStore::operator=(TileStore&& other) noexcept {
  if (this != &other) {
    release();
    cells_ = std::exchange(other.cells_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

TileStore::~TileStore() { release(); }

bool TileStore::assign(size_t count) {
  release(); // the old pages go back to the system, not just out of sight
  if (count == 0) return true;
  cells_ = mapZeroedTiles(count);
  if (!cells_) return false;
  count_ = count;
  return true;
}

void TileStore::release() {
  if (cells_) munmap(cells_, count_ * sizeof(Tile));
  cells_ = nullptr;
  count_ = 0;
}
