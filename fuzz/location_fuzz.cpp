// Location paths on a live world: the first byte picks the level the craft
// is on ("0" to "6" in the seeds), the rest is the path it goes to; then the
// craft takes one navigation step there and the cells around it are made.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/rounding.h"
#include "app/game_frame.h"
#include "nav/events.h"
#include "nav/ship.h"
#include "world/view.h"
#include "live_world.h"

namespace {

const livefuzz::LevelPaths& paths() {
  static const livefuzz::LevelPaths found = [] {
    livefuzz::startLiveGame();
    return livefuzz::findLevelPaths();
  }();
  return found;
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const livefuzz::LevelPaths& known = paths();
  if (size == 0) return 0;
  Ship& craft = gameLoop.craft;
  ViewGrid& view = gameLoop.view;
  livefuzz::enterLevel(known, uint8_t(data[0] - '0') % 7);
  const int before = worldState.level;
  const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);

  const bool applied = gotoLocation(path, craft, view);
  const int level = worldState.level;
  check(level >= GalaxyMap && level <= Special);
  check(std::isfinite(craft.x) && std::isfinite(craft.y));
  check(craft.speed == 0);
  // An empty path changes no level; any other lands on level 1 or deeper.
  check(level == before || level >= Interstellar);
  // The new view stands on the craft's cell, except where the craft moves
  // after its grid is made: the orbit's centring of "-1" and the Special
  // level, which keeps the landing area's grid. The next refresh recentres.
  const bool centred = view.originX == roundInt(craft.x) && view.originY == roundInt(craft.y);
  const bool movedAfter = level == Special || (level == Orbit && craft.x == 512 && craft.y == 512);
  if (applied && level != before) check(centred || movedAfter);
  if (level >= Interstellar && level <= Surface) check(view.generator != nullptr);

  // The next frame's edge rules and generators, wherever the path led. A
  // small square keeps the fuzzer fast; the generators see the same cells.
  NavEvents events;
  navigationStep(craft, view, 0.016, FrameInput(), events);
  carryOutNavEvents(events);
  check(std::isfinite(craft.x) && std::isfinite(craft.y));
  refreshViewGrid(view, roundInt(craft.x), roundInt(craft.y), 2, 2);
  return 0;
}
