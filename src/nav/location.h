// Location paths, goto and the nine bookmarks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "nav/world_state.h"
#include "world/tile.h"

struct FrameInput;
struct NavEvents;
struct Ship;

struct BookmarkTable {
  std::array<std::string, 10> entries; // 1..9
};

extern BookmarkTable bookmarks;
extern int bookmarkRequest; // 0 none

void resetBookmarks();
std::string locationPath(const WorldState& state);
// The path of the craft's own cell (cx, cy) on the current level: what a
// bookmark stores and "/where" tells.
std::string craftPath(const WorldState& state, int32_t cx, int32_t cy);
bool gotoLocation(const std::string& path, Ship& ship, ViewGrid& grid);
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
// them; a digit alone asks for entry d if it is set. The keys hand the files'
// part to the store thread (nav/bookmark_store.h); storeBookmark does it
// here and now, and gives why the ini file was not written, empty if it was.
std::string storeBookmark(int d, int32_t cx, int32_t cy);
void bookmarkKeys(int32_t cx, int32_t cy, const FrameInput& input, NavEvents& events);
