// The README's pictures: short scenes played by the real game on the
// headless platform, each ending on the page it leaves drawn.
#pragma once

#include <string>

#include "shot/png.h"

struct PictureScene {
  const char* file; // PNG name under docs/
  void (*play)();   // from a fresh start to the page to keep
};

extern const PictureScene pictureScenes[4];

// Plays the scene from start-up and takes the page it ends on; the game is
// shut down again either way. False when the game would not start.
bool drawScene(const PictureScene& scene, ScreenPicture& picture);
// Every scene into `directory` as PNG files, each replaced whole. Returns
// false with the reason in `error` on the first that fails.
bool writePictures(const std::string& directory, std::string& error);
