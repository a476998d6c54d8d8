// Copy and paste of the X selections through the platform's backend: the X11
// backend serves them from threads of their own, the browser's goes through
// the browser's clipboard, the headless one keeps a string for each.
#pragma once

#include <string>

constexpr int selectionPrimary = 1;
constexpr int selectionSecondary = 2;
constexpr int selectionClipboard = 3; // any other number means this one

// The selection's text in code page 437 (on X11 at most 64 KiB of a pasted
// UTF-8 or Latin-1 text), or "" when there is none or its owner does not
// answer within about a second.
std::string clipboardGet(int selection);
// Offers the text up to its first NUL; 1 once the selection holds it, 0 for
// no text or when it could not be taken.
int clipboardSet(const std::string& text, int selection);
// Ends the serving of every offer and forgets the texts.
void shutdownClipboard();
