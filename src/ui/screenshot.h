// The F10 key: a PNG of the page being drawn under a random shot name.
#pragma once

#include <string>

// "shots/shot" + 10000..99999 + ".png", from the next draw of the shared sequence.
std::string nextScreenshotName();
// Writes the page under that name, or the first free numbered name beside it
// when it is taken, and says in the message log which file was written or
// why none was.
void takeScreenshot();
