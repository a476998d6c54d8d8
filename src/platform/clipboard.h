// Copy and paste through the X selections, each operation on its own X
// connection and each offer served by its own thread.
#pragma once

#include <string>

constexpr int selectionPrimary = 1;
constexpr int selectionSecondary = 2;
constexpr int selectionClipboard = 3;

// The selection's text in code page 437 (pasted UTF-8 or Latin-1, at most
// 64 KiB of it), or "" when there is none or its owner does not answer
// within about a second.
std::string clipboardGet(int selection);
// Offers the text (up to its first NUL) as Latin-1 STRING; 1 once a serving
// thread owns the selection, 0 for no text or when it could not be taken.
int clipboardSet(const std::string& text, int selection);
// The body of a serving thread: answers for the selection until another
// program takes it over or the bridge shuts down.
void serveSelection(int selection);
bool releaseSelections(); // false when the display cannot be opened
// Stops and joins every serving thread within about a second, frees the
// texts and leaves the bridge as at start-up.
void shutdownClipboard();
int clipboardServersRunning(); // serving threads not yet ended
