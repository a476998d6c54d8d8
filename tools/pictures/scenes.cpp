// The README's pictures, played as a player would reach each place: the real
// start-up, a goto, frames on the headless clock and the build keys.
#include "pictures/scenes.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/game.h"
#include "nav/location.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// One frame of 16 ms of game time: 14 here, 2 in the frame's own sleep.
void frames(int count) {
  for (int i = 0; i < count; ++i) {
    advanceHeadlessClock(0.014);
    runFrame();
  }
}

void go(const char* path) {
  gotoLocation(path, gameLoop.craft, gameLoop.view);
  frames(90); // past the first second, when the frame rate is first known, and the blend
}

// One frame with `key` held, once the action keys' half-second pause is over.
void press(int key) {
  advanceHeadlessClock(0.6);
  setKeyHeld(key, true);
  frames(1);
  setKeyHeld(key, false);
}

void titleScreen() {} // start-up leaves the title on the page

// Each scene goes down into its place with Space, as a player does, so the
// message log tells the way; a goto then puts the craft where the view is best.
void starSystem() {
  go("4194326,4194301");
  press(KeySpace);
  go("4194326,4194301#532,440"); // between two suns, four planets in view
}

void planetMap() {
  go("4194319,4194287#505,558#-1,-1");
  press(KeySpace);
  go("4194319,4194287#505,558#-1,-1#256,128"); // the map's middle: sea, hills, plants
}

struct Block {
  int32_t x, y;
  int key; // Key1 wall, Key2 door, Key3 floor, Key4 extractor, Key5 beacon, Key6 lawn
};

// A walled hut north of the landing point with a door, a floor, an extractor
// and a beacon inside, and a lawn path out of the door.
std::vector<Block> hut() {
  std::vector<Block> blocks;
  for (int32_t y = 50; y <= 58; ++y)
    for (int32_t x = 56; x <= 72; ++x) {
      bool edge = y == 50 || y == 58 || x == 56 || x == 72;
      blocks.push_back({x, y, edge ? (x == 64 && y == 58 ? Key2 : Key1) : Key3});
    }
  blocks.push_back({59, 54, Key4});
  blocks.push_back({69, 54, Key5});
  for (int32_t y = 59; y <= 62; ++y)
    for (int32_t x = 63; x <= 65; ++x) blocks.push_back({x, y, Key6});
  return blocks;
}

// Lands where the guide listing says and builds there: each block is placed
// from the cell west of it, facing east.
void landingArea() {
  go("4194319,4194287#505,558#-1,-1#256,128");
  press(KeySpace);
  press(KeyB);
  for (const Block& b : hut()) {
    gameLoop.craft.x = b.x - 1;
    gameLoop.craft.y = b.y;
    gameLoop.craft.heading = 0;
    press(b.key);
  }
  gameLoop.craft.x = 64;
  gameLoop.craft.y = 64;
  gameLoop.craft.heading = std::atan(1.0) * 2; // north, to the door
  frames(90);
}

} // namespace

const PictureScene pictureScenes[4] = {
    {"title.png", titleScreen},
    {"star-system.png", starSystem},
    {"planet-map.png", planetMap},
    {"landing-area.png", landingArea},
};

bool drawScene(const PictureScene& scene, ScreenPicture& picture) {
  usePlatform(headlessBackend());
  FILE* sink = std::fopen("/dev/null", "w");
  postKey(" "); // passes the title screen once it is drawn
  bool started = sink && startGame({"quorvane"}, sink, sink) == -1;
  if (started) {
    scene.play();
    started = capturePicture(picture);
    endGame();
  }
  if (sink) std::fclose(sink);
  return started;
}

bool writePictures(const std::string& directory, std::string& error) {
  for (const PictureScene& scene : pictureScenes) {
    const std::string path = directory + "/" + scene.file;
    ScreenPicture picture;
    std::vector<unsigned char> file;
    if (!drawScene(scene, picture) || !encodePng(picture, file)) {
      error = path + ": the scene did not draw";
      return false;
    }
    if (int e = replaceFile(path, file.data(), file.size())) {
      error = path + ": " + fileErrorText(e);
      return false;
    }
  }
  return true;
}
