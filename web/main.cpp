// Entry point of the browser build: the game's start-up and frame cycle on
// the web backend, with the address following the place, data/ kept in the
// browser's storage and screenshots handed over as downloads.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "gen/planet.h"
#include "nav/location.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "platform/web/web.h"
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

// Screenshots are written to the in-memory shots/ and moved to the browser.
void offerScreenshots() {
  DIR* dir = opendir("shots");
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > 8 && name.compare(0, 4, "shot") == 0 && name.compare(name.size() - 4, 4, ".png") == 0)
      names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    offerDownload("shots/" + name, name);
    unlink(("shots/" + name).c_str());
  }
}

} // namespace

int main(int argc, char** argv) {
  mkdir("shots", 0755);
  keepDirectory("data");
  usePlatform(webBackend());
  setPlanetBuildThreads(1); // no threads without cross-origin isolation
  std::vector<std::string> args(argv, argv + argc);
  int status = startGame(args, stdout, stderr);
  if (status >= 0) return status;
  const std::string start = startingPlace();
  if (!start.empty()) gotoLocation(start, gameLoop.craft, gameLoop.view);
  ShownPlace shown;
  std::string travel;
  while (runFrame()) {
    if (takeTravelRequest(travel)) gotoLocation(travel, gameLoop.craft, gameLoop.view);
    followPlace(shown);
    offerScreenshots();
  }
  setWindowTitle("Quorvane Client (ended; reload the page to play again)");
  endGame();
  return 0;
}
