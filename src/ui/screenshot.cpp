// The F10 key: names a screenshot from the shared sequence and writes it.
#include "ui/screenshot.h"

#include <cerrno>

#include "base/rounding.h"
#include "noise/random.h"
#include "platform/files.h"
#include "shot/png.h"
#include "ui/messages.h"

// The number is drawn from the shared sequence because the game always drew
// it there: every later place of the universe depends on that draw.
std::string nextScreenshotName() {
  int n = floorInt(uniformRandom() * 90000) + 10000;
  return "shots/shot" + std::to_string(n) + ".png";
}

void takeScreenshot() {
  std::string name = nextScreenshotName();
  ScreenPicture picture;
  std::string written;
  int error = capturePicture(picture) ? savePicture(picture, name, written) : ENODEV;
  addMessage(error ? "Screenshot not saved: " + fileErrorText(error) : "Screenshot saved to " + written);
}
