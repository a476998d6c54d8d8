// Start-up in its fixed order, the frame cycle until Escape or the close
// request, and shutdown.
#include "app/game.h"

#include <csignal>
#include <cstdio>

#include "app/game_frame.h"
#include "app/near.h"
#include "platform/platform.h"
#include "base/rounding.h"
#include "app/settings.h"
#include "platform/files.h"
#include "fx/effects.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "gen/planet.h"
#include "gen/planet_map.h"
#include "gen/universe.h"
#include "noise/random.h"
#include "nav/foresight.h"
#include "nav/bookmark_store.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "ui/screenshot.h"
#include "platform/clipboard.h"
#include "ui/console.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screens.h"
#include "world/tables.h"
#include "world/transition.h"

GameLoop gameLoop;

void resetPlay() {
  resetWorldState();
  resetNavigation();
  resetForesight();
  resetBookmarks();
  resetMessageLog();
  resetConsole();
  clearEffects();
  resetGameClock();
  forgetMarginStarfield();
  levelBlend.transitionMask = nullptr;
  gameLoop.drawPage = 0;
  gameLoop.helpShown = false;
  gameLoop.lastKey.clear();
  gameLoop.fade = 0;
  gameLoop.nextFrameAt = 0;
  gameLoop.craft = Ship();
  gameLoop.view = ViewGrid();
  gameLoop.counter = FrameRateCounter();
  gameLoop.inPlay = false;
  closeFrameLog(gameLoop.frameLog);
}

void resetGame() {
  resetUniverse();
  resetPlay();
}

static void printBanner(const StartupSettings& settings, FILE* out) {
  std::fputs("Quorvane Drifter Solo Release 0.4.6\n", out);
  for (const char* line : starPicture) std::fprintf(out, "%s\n", line);
  if (settings.logFile.empty()) std::fputs("Logging disabled (no log file specified)\n", out);
  std::fflush(out);
}

// The world as the first frame finds it: the start universe, the craft at
// the start location.
static void enterStartLocation() {
  buildStartUniverse();
  forgetMarginStarfield();
  double middle = worldState.interstellar.extent / 2;
  gameLoop.craft = Ship(middle, middle, static_cast<float>(1.5707963267948966));
  gameLoop.view = ViewGrid(roundInt(gameLoop.craft.x), roundInt(gameLoop.craft.y), interstellarTile);
  gameLoop.fade = 0;
  const std::string& start = startupSettings.gotoPath;
  gotoLocation(start.empty() ? std::string(startLocationPath) : start, gameLoop.craft, gameLoop.view);
  gameLoop.inPlay = true;
}

void rememberPlace(FILE* err) {
  if (!gameLoop.inPlay) return;
  const Ship& craft = gameLoop.craft;
  const std::string text = craftPath(worldState, roundInt(craft.x), roundInt(craft.y)) + "\n";
  if (int error = replaceFile(lastPlaceFile, text.data(), text.size()))
    std::fprintf(err, "quorvane: last place not saved: %s: %s\n", lastPlaceFile,
                 fileErrorText(error).c_str());
}

std::string lastPlace(FILE* err) {
  constexpr size_t longest = 4096; // far beyond any path the game writes
  std::string text, why;
  if (int error = readSmallFile(lastPlaceFile, longest + 1, text)) {
    why = fileErrorText(error);
  } else {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    NearCell cell;
    if (text.size() > longest) why = "longer than any place";
    else if (readNearPath(text, cell)) return text;
    else why = pathRefusal(text);
  }
  std::fprintf(err, "quorvane: --continue: %s: %s; starting at the start location\n", lastPlaceFile,
               why.c_str());
  return {};
}

// A store waits a second at most for the lock, and writes a few hundred
// bytes: a queue that takes longer is stuck on the disk, and the player
// who asked to leave is not kept waiting for it.
constexpr double storesBoundSeconds = 5.0;

// An exit the game did not choose still writes what the player asked for.
static void finishWritesWithinTheBound() {
  finishScreenshotsWithinTheBound();
  waitForBookmarkStoresWithin(storesBoundSeconds);
}

// The display is lost: the last place and the frame log before the shots
// and the stores, which may take the rest of the bound.
static void endAbruptly() {
  rememberPlace(stderr);
  closeFrameLog(gameLoop.frameLog);
  finishWritesWithinTheBound();
}

int startGame(const std::vector<std::string>& args, FILE* out, FILE* err) {
  resetGame();
  fillRampValues();
  startupSettings = StartupSettings();
  startupSettings.exePath = args.empty() ? std::string() : args[0];
  std::fputs(skippedFileNote(startupSettings.configPath, readConfiguration(startupSettings)).c_str(), err);
  std::string text;
  int status = parseCommandLine(startupSettings, args, text);
  setReadableText(startupSettings.readable);
  std::fputs(text.c_str(), out);
  std::fflush(out);
  if (!startupSettings.optionError.empty())
    std::fprintf(err, "quorvane: %s\n", startupSettings.optionError.c_str());
  if (status >= 0) return status;
  platform.display.scale = startupSettings.scale;
  platform.display.fullscreen = startupSettings.fullscreen;
  platform.display.wholePixels = startupSettings.wholePixels;
  printBanner(startupSettings, out);
  if (startupSettings.continueGame && startupSettings.gotoPath.empty())
    startupSettings.gotoPath = lastPlace(err);
  if (!startupSettings.frameLogFile.empty()) openFrameLog(gameLoop.frameLog, startupSettings.frameLogFile, err);
  // Temporary files of writers killed mid-write; ours carry the PID.
  for (const char* directory : {"data", "shots"}) removeStaleTemporaries(directory);
  platform.beforeAbruptExit = endAbruptly;
  std::string error;
  if (!openWindow("Quorvane Client", error)) {
    std::fprintf(err, "quorvane: %s\n", error.c_str());
    return 1;
  }
  if (!platform.display.notice.empty()) std::fprintf(err, "quorvane: %s\n", platform.display.notice.c_str());
  createPlanetMapStore();
  showTitleScreen();
  if (windowCloseRequested() || endSignalled()) {
    endGame();
    return 0;
  }
  enterStartLocation();
  startCounter(gameLoop.counter);
  gameLoop.helpShown = false;
  std::fputs(skippedFileNote(bookmarkFile, loadBookmarks(bookmarkFile)).c_str(), err);
  std::fflush(err);
  return -1;
}

// Uncapped, a frame sleeps 2 ms, or not at all when the display paces it. With a cap it sleeps until its share of the
// second is used; the deadlines stand on a fixed grid, so a sleep rounded to
// the millisecond is made good by the next one, and a stall starts a new grid.
static void frameSleep(GameLoop& loop, double frameStart) {
  if (startupSettings.maxFps <= 0) {
    if (!loop.displayPaced) pauseMs(2);
    return;
  }
  const double period = 1.0 / startupSettings.maxFps;
  if (loop.nextFrameAt <= 0 || frameStart > loop.nextFrameAt + period) loop.nextFrameAt = frameStart;
  loop.nextFrameAt += period;
  const double left = loop.nextFrameAt - programClock();
  if (left > 0) pauseMs(roundInt(left * 1000));
}

bool runFrame() {
  GameLoop& loop = gameLoop;
  const double frameStart = programClock();
  countFrame(loop.counter);
  advanceClock();
  selectPages(loop.drawPage, 1 - loop.drawPage); // presents, then polls
  FrameInput input = takeFrameInput();
  clearPage();
  reportScreenshots();
  if (loop.helpShown) drawHelpScreen(worldState.level);
  else drawGameFrame(loop, input);
  loop.lastKey = input.key;
  if (loop.lastKey == extendedKey(KeyF10)) takeScreenshot();
  if (console.open) {
    consoleStep(console, input, loop.craft, loop.view);
  } else {
    if (loop.helpShown && !loop.lastKey.empty()) {
      loop.helpShown = false;
      loop.lastKey.clear();
    }
    if (loop.lastKey == extendedKey(KeyF1)) loop.helpShown = true;
  }
  loop.drawPage = 1 - loop.drawPage;
  logFrame(loop.frameLog, frameStart, programClock());
  frameSleep(loop, frameStart);
  // The close request ends the game on every screen; Escape with the help
  // shown only closes the help (its key was taken above).
  return !(loop.lastKey == "\x1b" || windowCloseRequested() || endSignalled());
}

// The window goes first: the player has asked to leave and need not watch
// the shots already taken being written.
void endGame() {
  closeWindow();
  shutdownClipboard();
  finishScreenshots();
  waitForBookmarkStoresWithin(storesBoundSeconds);
  closeFrameLog(gameLoop.frameLog);
  releaseStaticTables();
  clearEffects();
}

int runGame(int argc, char** argv) {
  // Output piped into a program that stops reading must not kill the game.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor a file-size limit: the write past it fails with EFBIG and is
  // reported where that file's failures are.
  std::signal(SIGXFSZ, SIG_IGN);
  catchEndSignals();
  std::vector<std::string> args(argv, argv + argc);
  int status = startGame(args, stdout, stderr);
  if (status >= 0) return status;
  while (runFrame()) {
  }
  rememberPlace(stderr);
  endGame();
  return 0;
}
