// Location paths, goto and the nine bookmarks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "nav/world_state.h"
#include "world/tile.h"

struct FrameInput;
struct NavEvents;
struct Ship;

// Owned by the main thread, which stores and recalls; the ini file is shared
// with other games under the bookmark lock.
struct BookmarkTable {
  std::array<std::string, 10> entries; // 1..9
};

extern BookmarkTable bookmarks;

void resetBookmarks();
// One part of a path: the cell (x, y) written "x,y".
std::string placePart(int64_t x, int64_t y);
std::string locationPath(const WorldState& state);
// The path of the craft's own cell (cx, cy) on the current level: what a
// bookmark stores and "/where" tells.
std::string craftPath(const WorldState& state, int32_t cx, int32_t cy);
// Rebuilds the levels from a path read as bookmarks always were: a missing
// number reads 0. Every cell is brought into its level's range first.
bool gotoLocation(const std::string& path, Ship& ship, ViewGrid& grid);

// A place read strictly, as a player's typed or linked path must be: one to
// six parts, each two whole numbers in the 32-bit range written "x,y" (a
// '-' sign only), joined by "#"; a leading or trailing "#" is ignored.
struct PlaceCell {
  int32_t x = 0, y = 0;
};
struct Place {
  int parts = 0;
  PlaceCell cells[levelCount - 1];
};
bool readPlace(std::string_view text, Place& place);
// Whether a goto to `place` applies every part: a star system at part 1's
// cell, a planet at part 2's, ground to land on for part 5. Read from the
// place alone: neither the shared sequence nor a noise table is touched.
bool placeLeadsIn(const Place& place);
// The goto of the console and the address: a text readPlace refuses, or a
// place that does not lead all the way in, is refused (false) and nothing
// changes; else the goto.
bool gotoPlace(const std::string& text, Ship& ship, ViewGrid& grid);
// The planet a path of three parts or more leads into, read from the path
// alone: neither the shared sequence nor a noise table is touched. False
// when it leads into no planet.
bool pathPlanet(const std::string& path, Body& planet);
// These three give 0 or the error of the file unit (platform/files.h). A
// file that cannot be read leaves every entry empty.
int loadBookmarks(const std::string& fileName);
int saveBookmarks(const std::string& fileName);
int appendLine(const std::string& line, const std::string& fileName);

inline constexpr const char* bookmarkFile = "data/bookmarks.ini";
inline constexpr const char* bookmarkLogFile = "data/bookmarks.log";
inline constexpr const char* bookmarkLockFile = "data/bookmarks.lock"; // held by a store

// Ctrl+digit stores entry d at the craft's cell (cx, cy), logs it and
// rewrites slot d of the ini file, leaving the other slots as the file has
// them; a digit alone asks for entry d, if it is set, in the events. The keys
// hand the files' part to the store thread (nav/bookmark_store.h);
// storeBookmark does it here and now, and gives why the ini file was not
// written, empty if it was.
std::string storeBookmark(int d, int32_t cx, int32_t cy);
void bookmarkKeys(int32_t cx, int32_t cy, const FrameInput& input, NavEvents& events);
