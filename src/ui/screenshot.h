// The F10 key: a PNG of the page being drawn under a random shot name.
#pragma once

#include <string>

// "shots/shot" + 10000..99999 + ".png", from the next draw of the shared sequence.
std::string nextScreenshotName();
// Writes the page and, only on success, reports the name in the message log.
void takeScreenshot();
