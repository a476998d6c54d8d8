// The X11 backend's clipboard: each operation on its own X connection and
// each offer served by its own thread, so a slow, hostile or vanished peer
// never touches the game window.
#pragma once

#include <string>

#include "platform/clipboard.h"

// The backend's clipboardGet: pasted UTF-8 or Latin-1, kept to 64 KiB.
std::string x11ClipboardGet(int selection);
// The backend's clipboardSet: offered as Latin-1 STRING; 1 once a serving
// thread owns the selection.
int x11ClipboardSet(const std::string& text, int selection);
// Stops and joins every serving thread within about a second, frees the
// texts and leaves the bridge as at start-up.
void x11ClipboardShutdown();
// The backend's pasteStart and pasteTake: the paste runs on a thread of its
// own, its first answer awaited for up to 5 s, each further chunk 1 s.
bool x11PasteStart(int selection);
int x11PasteTake(std::string& text); // a PasteResult
bool releaseSelections(); // false when the display cannot be opened
int clipboardServersRunning(); // serving threads not yet ended
