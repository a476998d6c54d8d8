// The entry routine: start-up in its fixed order, the frame cycle, shutdown.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/frame_log.h"
#include "platform/timers.h"
#include "nav/ship.h"
#include "world/tile.h"

// State of the entry routine, alive from start-up to exit; main thread only.
struct GameLoop {
  int drawPage = 0;
  bool helpShown = false;
  std::string lastKey;
  float fade = 0;          // weight of the running transition; <= 0 none
  Ship craft;
  ViewGrid view;
  FrameRateCounter counter;
  FrameLog frameLog;
  double nextFrameAt = 0;  // with --max-fps: when the next frame may start
  bool inPlay = false;     // the craft is placed: from the first frame to the end
  // The caller waits for the display after each frame (the browser), so an
  // uncapped frame needs no sleep of its own. Not play state: kept by resetPlay.
  bool displayPaced = false;
};

extern GameLoop gameLoop;

// The play state back to its start-up state: the world state, the craft and
// view, navigation, bookmarks, the message log, the console, the effects, the
// clock and the frame cycle's own record.
void resetPlay();
// Every global of the game back to its start-up state: the universe's state
// (gen/universe.h), then the play state.
void resetGame();

// Where a new game starts: the inter-stellar cell in the middle of space.
inline constexpr const char* startLocationPath = "4194312,4194292";

// The craft's path at the end of the last game, for --continue.
inline constexpr const char* lastPlaceFile = "data/last-place";
// Writes the craft's path there the safe way, once the game is in play; a
// failure is one line on err.
void rememberPlace(FILE* err);
// The path --continue starts at: the one in lastPlaceFile, or "" with one
// line on err saying why the start location it is.
std::string lastPlace(FILE* err);

// Start-up steps up to the first frame, on the platform already chosen.
// Returns -1 to go on into the frame cycle, or the status to exit with
// (0 after an option that prints or a close request on the title screen,
// 1 when the window cannot be opened).
// Prints the banner and option texts on out, errors on err.
int startGame(const std::vector<std::string>& args, FILE* out, FILE* err);
bool runFrame(); // one frame; false once Escape or the close request ends the cycle
void endGame();  // shutdown order of the tables and the clipboard bridge

int runGame(int argc, char** argv); // on the backend the caller picked
