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
// Ends the serving of every offer and any paste under way, and forgets the
// texts.
void shutdownClipboard();

// A paste that lets the frames go on: asked for once, then looked at each
// frame until its answer is in.
enum class PasteResult : int {
  NoPaste = 0,  // no paste under way (not None: Xlib takes that name)
  Waiting = 1,  // asked for, no answer yet
  Done = 2,     // the text is in (also "" for no owner or a refusal)
  NoAnswer = 3, // the owner did not answer within the bound: nothing pasted
};
inline constexpr int pasteBoundSeconds = 5;
// Asks for the selection's text; false while another paste is under way.
bool startPaste(int selection);
// Waiting until the answer is in, then Done or NoAnswer once, with `text`.
PasteResult takePaste(std::string& text);
