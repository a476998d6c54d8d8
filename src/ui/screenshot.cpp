// The F10 key: names a screenshot from the shared sequence, takes the
// picture at once and leaves the writing to the screenshot thread.
#include "ui/screenshot.h"

#include <cerrno>
#include <cstdio>

#include "base/rounding.h"
#include "noise/random.h"
#include "platform/files.h"
#include "shot/png.h"
#include "shot/shot_writer.h"
#include "ui/messages.h"

// The number is drawn from the shared sequence because the game always drew
// it there: every later place of the universe depends on that draw.
std::string nextScreenshotName() {
  int n = floorInt(uniformRandom() * 90000) + 10000;
  return "shots/shot" + std::to_string(n) + ".png";
}

static ShotHandOver shotHandOver = nullptr;

void setShotHandOver(ShotHandOver handOver) { shotHandOver = handOver; }
bool shotsHandedOn() { return shotHandOver != nullptr; }

// Reported on the game's thread once the file is whole, so a hand-over
// reads the finished picture.
static void reportShot(const ShotOutcome& outcome) {
  if (outcome.error) return addMessage("Screenshot not saved: " + fileErrorText(outcome.error));
  addMessage(shotHandOver ? shotHandOver(outcome.written) : "Screenshot saved to " + outcome.written);
}

void takeScreenshot() {
  std::string name = nextScreenshotName();
  // Refused before the picture is taken: a burst of F10 then costs the
  // frame nothing, and the keys after it are read at the frame rate.
  if (pendingShots() >= pendingShotLimit)
    return addMessage("Screenshot not saved: " + std::to_string(pendingShotLimit) +
                      " screenshots are still being written");
  ScreenPicture picture;
  if (!capturePicture(picture)) return reportShot({std::string(), ENODEV});
  queueShot(std::move(picture), name); // room is left: only this thread adds shots
}

void reportScreenshots() {
  for (const ShotOutcome& outcome : finishedShots()) reportShot(outcome);
}

void finishScreenshots() {
  if (!waitForShotsWithin(finishShotsSeconds)) {
    std::fprintf(stderr, "quorvane: still writing %d screenshots\n", pendingShots());
    waitForShots();
  }
  reportScreenshots();
}

void finishScreenshotsWithinTheBound() { waitForShotsWithin(finishShotsSeconds); }
