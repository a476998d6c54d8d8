// Entry point of the browser build: the game's start-up and frame cycle on
// the web backend, with the address following the place, data/ kept in the
// browser's storage and screenshots handed over as downloads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "base/threads.h"
#include "gen/planet_map.h"
#include "nav/location.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "platform/web/web.h"
#include "platform/web_text.h"
#include "ui/messages.h"
#include "ui/screenshot.h"
#include "base/rounding.h"

namespace {

// What the address last showed, to change it only when the place does.
struct ShownPlace {
  int level = -1;
  std::string container;
  std::string entry;
};

std::string currentPlace(const std::string& container) {
  const std::string cell = std::to_string(roundInt(gameLoop.craft.x)) + "," +
                           std::to_string(roundInt(gameLoop.craft.y));
  return container.empty() ? cell : container + "#" + cell;
}

// The address names the place as a bookmark does: on every change of level
// or container, and whenever the craft comes to rest in another cell (a
// bookmark jump or a goto lands at rest).
void followPlace(ShownPlace& shown) {
  const std::string container = locationPath(worldState);
  const bool moved = worldState.level != shown.level || container != shown.container;
  if (!moved && gameLoop.craft.speed != 0) return;
  const std::string entry = currentPlace(container);
  if (!moved && entry == shown.entry) return;
  shown = {worldState.level, container, entry};
  showPlace(entry);
}

// A finished screenshot goes to the browser as a download; its name stays
// taken, as an empty file in the in-memory shots/ and in the browser's
// storage, so the writer's free-name rule never hands it out again.
std::string downloadShot(const std::string& written) {
  const std::string name = written.substr(written.rfind('/') + 1);
  offerDownload(written, name);
  rememberHandedOut(name);
  if (truncate(written.c_str(), 0) != 0) unlink(written.c_str());
  return "Screenshot downloaded as " + name;
}

// The names handed out before this page was loaded, taken again.
void takeHandedOutNames() {
  for (const std::string& name : handedOutNames()) {
    if (name.find('/') != std::string::npos || name.rfind("shot", 0) != 0) continue;
    const int fd = open(("shots/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) close(fd);
  }
}

// Goes to a place the address names, or says in the log that it cannot,
// and has the address show the place again.
void travelTo(const std::string& place, ShownPlace& shown) {
  if (gotoPlace(place, gameLoop.craft, gameLoop.view)) return;
  addMessage(unreadablePlaceMessage(place));
  shown = ShownPlace();
}

// One game from start-up until it ends; the status start-up ended with, or 0.
int playOnce(const std::vector<std::string>& args) {
  int status = startGame(args, stdout, stderr);
  if (status >= 0) return status;
  gameLoop.displayPaced = true;
  ShownPlace shown;
  const std::string start = startingPlace();
  if (!start.empty()) travelTo(start, shown);
  std::string travel;
  while (runFrame()) {
    if (takeTravelRequest(travel) && !travel.empty()) travelTo(travel, shown);
    followPlace(shown);
    waitForDisplayFrame();
  }
  endGame();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  mkdir("shots", 0755);
  takeHandedOutNames();
  setShotHandOver(downloadShot);
  keepDirectory("data");
  usePlatform(webBackend());
  // The module without threads, for pages that are not cross-origin
  // isolated, builds every planet map in the frames.
  if (!threadsAvailable) setPlanetMapThreads(1);
  const std::vector<std::string> args(argv, argv + argc);
  // Every start resets the game's state, so playing again needs no reload.
  for (;;) {
    const int status = playOnce(args);
    if (status != 0) {
      showStartFailure("Start-up ended with status " + std::to_string(status) +
                       "; the browser's console shows why.");
      return status;
    }
    showGameEnded();
    while (!takePlayAgain()) pauseMs(50);
  }
}
