// The F10 key: names a screenshot from the shared sequence and writes it.
#include "ui/screenshot.h"

#include "base/rounding.h"
#include "noise/random.h"
#include "shot/png.h"
#include "ui/messages.h"

std::string nextScreenshotName() {
  int n = floorInt(uniformRandom() * 90000) + 10000;
  return "shots/shot" + std::to_string(n) + ".png";
}

void takeScreenshot() {
  std::string name = nextScreenshotName();
  if (writePng(name) == 0) addMessage("Screenshot saved to " + name);
}
