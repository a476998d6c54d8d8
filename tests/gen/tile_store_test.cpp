// The page-backed tile store behind the planet map: empty cells as zero
// bytes, fresh contents on every assign, full copies, and a start-up store
// that takes no resident memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/tile_store.h"
#include "planet_fixture.h"

namespace {
Tile writtenTile() { return Tile(Glyph(9, 1, 2, 3, "rock"), Glyph(4, 5, 6, 7, ""), 1, waterShimmer); }

// Resident bytes of this process, or -1 if they cannot be read.
long long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = -1;
  if (!(statm >> size >> resident)) return -1;
  return resident * sysconf(_SC_PAGESIZE);
}
} // namespace

TEST(TileStore, ZeroBytesAreTheEmptyTile) {
  unsigned char zeros[sizeof(Tile)] = {};
  Tile t = writtenTile();
  std::memcpy(static_cast<void*>(&t), zeros, sizeof t);
  EXPECT_TRUE(sameTile(t, Tile()));
}

TEST(TileStore, AssignDiscardsAndCopiesAreValues) {
  TileStore store;
  EXPECT_TRUE(store.empty());
  ASSERT_TRUE(store.assign(1000));
  ASSERT_EQ(store.size(), 1000u);
  for (const Tile& t : store) ASSERT_TRUE(sameTile(t, Tile()));
  store[999] = writtenTile();
  TileStore copy = store;
  copy[999].top.r = 200;
  EXPECT_EQ(store[999].top.r, 1);
  EXPECT_TRUE(sameTile(copy[0], Tile()));
  EXPECT_EQ(copy.end() - copy.begin(), 1000);

  TileStore moved = std::move(copy);
  EXPECT_EQ(moved[999].top.r, 200);
  EXPECT_TRUE(copy.empty());
  copy = moved;
  EXPECT_EQ(copy[999].top.r, 200);

  ASSERT_TRUE(store.assign(1000));
  EXPECT_TRUE(sameTile(store[999], Tile())); // the old cell is gone, not kept
  ASSERT_TRUE(store.assign(0));
  EXPECT_EQ(store.data(), nullptr);
}

TEST(TileStore, StartUpPlanetStoreIsNotResident) {
  resizePlanetMap(0, 0);
  long long before = residentBytes();
  if (before < 0) GTEST_SKIP() << "no /proc/self/statm";
  createPlanetMapStore();
  long long after = residentBytes();
  ASSERT_EQ(planetMap.cells.size(), size_t(1025) * 1025);
  EXPECT_LT(after - before, 4ll << 20) << "a store of " << (sizeof(Tile) * 1025 * 1025 >> 20) << " MB";
  planetMap.at(1024, 1024).top.symbol = 7; // written cells are ordinary memory
  EXPECT_EQ(planetMap.cells[planetMap.cells.size() - 1].top.symbol, 7);
  EXPECT_TRUE(sameTile(planetMap.at(512, 512), Tile()));
  resizePlanetMap(0, 0);
}
