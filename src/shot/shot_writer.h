// Screenshots encoded on threads of their own, up to one fewer than the
// cores the process may use, so that F10 never holds up the frame; the
// files are written one at a time, in the order the shots were taken.
#pragma once

#include <string>
#include <vector>

#include "shot/png.h"

struct ShotOutcome {
  std::string written; // the file's name, empty when none was written
  int error = 0;       // 0, or the errno of the failing call
};

// Shots taken and not yet written, at most: F10 held on auto-repeat must
// not pile up memory, so a further shot is refused.
constexpr int pendingShotLimit = 8;

int pendingShots();
// The encoding threads at most: one fewer than the cores, at least one.
int shotThreadLimit();
// Hands the picture over to be written as savePicture writes it; false, and
// nothing kept, when pendingShotLimit shots wait already.
bool queueShot(ScreenPicture&& picture, const std::string& fileName);
// While held, shots are taken and encoded but none is written: a disk that
// stalls, for the tests of a full queue. Waiting for shots while held waits
// for the release.
void holdShotWriting(bool held);
// What became of the shots finished since the last call, in the order taken.
std::vector<ShotOutcome> finishedShots();
// Waits until every queued shot is on disk and the threads have ended.
void waitForShots();
// The same for at most `seconds`; false when shots are still pending then.
bool waitForShotsWithin(double seconds);
