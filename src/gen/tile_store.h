// A fixed-size run of Tiles whose untouched cells cost no resident memory:
// the cells come from zero-filled anonymous pages, and all-zero bytes are an
// empty Tile, so a large empty store is only address space until written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "world/tile.h"

class TileStore {
 public:
  TileStore() = default;
  TileStore(const TileStore& other);
  TileStore& operator=(const TileStore& other);
  TileStore(TileStore&& other) noexcept;
  TileStore& operator=(TileStore&& other) noexcept;
  ~TileStore();

  // Discards the old cells; afterwards `count` empty Tiles. False (and an
  // empty store) when the memory cannot be had.
  bool assign(size_t count);

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Tile* data() { return cells_; }
  const Tile* data() const { return cells_; }
  Tile& operator[](size_t i) { return cells_[i]; }
  const Tile& operator[](size_t i) const { return cells_[i]; }
  Tile* begin() { return cells_; }
  Tile* end() { return cells_ + count_; }
  const Tile* begin() const { return cells_; }
  const Tile* end() const { return cells_ + count_; }

 private:
  void release();

  Tile* cells_ = nullptr;
  size_t count_ = 0;
};
