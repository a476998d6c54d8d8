// Screenshots encoded and written on a thread of their own, so that F10
// does not stall the frame; shots are written one at a time, in the order
// they were taken.
#pragma once

#include <string>
#include <vector>

#include "shot/png.h"

struct ShotOutcome {
  std::string written; // the file's name, empty when none was written
  int error = 0;       // 0, or the errno of the failing call
};

// Pictures waiting or being written at most; a further shot waits for room,
// so that F10 held on auto-repeat cannot pile up memory.
constexpr int pendingShotLimit = 4;

// Hands the picture over to be written as savePicture writes it.
void queueShot(ScreenPicture&& picture, const std::string& fileName);
// What became of the shots finished since the last call, in the order taken.
std::vector<ShotOutcome> finishedShots();
// Waits until every queued shot is on disk; the writing thread has ended.
void waitForShots();
