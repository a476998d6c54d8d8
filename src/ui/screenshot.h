// The F10 key: a PNG of the page being drawn under a random shot name.
#pragma once

#include <string>

// "shots/shot" + 10000..99999 + ".png", from the next draw of the shared sequence.
std::string nextScreenshotName();
// Draws the name and takes the picture of the page now; it is written in
// the background under that name, or the first free numbered name beside it
// when the name is taken. Refused, with a message, while pendingShotLimit
// shots are being written.
void takeScreenshot();
// Where the player cannot open the shots folder (the browser), each file
// written is handed on: the function takes the file's name and returns the
// message saying where the picture went. nullptr, the default: the message
// names the file.
using ShotHandOver = std::string (*)(const std::string& written);
void setShotHandOver(ShotHandOver handOver);
// Whether shots are handed on, for the help screen to say where they go.
bool shotsHandedOn();
// Says in the message log, for each shot finished since the last call,
// which file was written or why none was. Called once a frame.
void reportScreenshots();
// Waits for every shot taken to be written, then reports them: before the
// game ends, whichever way it ends. One that takes longer than
// finishShotsSeconds is said on standard error, and waited for all the same.
constexpr double finishShotsSeconds = 2.0;
void finishScreenshots();
// For an exit that cannot wait longer: the shots taken get
// finishShotsSeconds to be written, and no more.
void finishScreenshotsWithinTheBound();
