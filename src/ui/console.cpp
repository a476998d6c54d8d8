// The one-line chat console: its line editor, its few commands and the
// clipboard shortcuts.
#include "ui/console.h"

#include <algorithm>

#include "platform/platform.h"
#include "base/rounding.h"
#include "nav/location.h"
#include "nav/ship.h"
#include "platform/clipboard.h"
#include "ui/messages.h"
#include "ui/palette.h"

Console console;

namespace {

// No server in this edition, so nothing ever measures a round trip.
constexpr double responseTime = 0;

// Each new press of Backspace erases at once and starts the repeat afresh;
// only holding it waits for the repeat delay.
void eraseStep(LineEditor& editor, std::string& line, int code, bool backspaceHeld) {
  double now = programClock();
  const bool pressed = backspaceHeld && !editor.backspaceWasHeld;
  editor.backspaceWasHeld = backspaceHeld;
  if (pressed && !line.empty()) {
    line.pop_back();
    editor.lastErase = now;
    editor.repeatDelay = 0.5;
    editor.repeatCount = 1;
    return;
  }
  if (line.empty() || !(now > editor.lastErase + editor.repeatDelay)) return;
  if (code == 8 || backspaceHeld) {
    line.pop_back();
    editor.lastErase = now;
    if (editor.repeatCount == 1) editor.repeatDelay = 0.01;
    else ++editor.repeatCount;
  } else {
    editor.repeatDelay = 0.5;
    editor.repeatCount = 0;
  }
}

// The cursor stays in view: a line too long for the room up to the screen's
// right edge shows its end, behind a mark where it is cut.
std::string visibleLine(const std::string& prompt, const std::string& shown, int x) {
  constexpr char cutMark = 17; // a left-pointing triangle
  const size_t room = x < screenWidth ? size_t(screenWidth - x) / 8 : 0;
  const size_t whole = prompt.size() + shown.size() + 1;
  if (whole <= room || room < prompt.size() + 3) return prompt + shown + "|";
  const size_t kept = room - prompt.size() - 2;
  return prompt + cutMark + shown.substr(shown.size() - kept) + "|";
}

// Enter: close, then carry out the line if it is a command.
void confirmLine(Console& console, Ship& craft, ViewGrid& view) {
  std::string& line = console.line;
  console.open = false;
  if (line == "/ping") {
    addMessage(pingAnswer());
    line.clear();
  } else if (line == "/info" || line == "/who" || line == "/count") {
    line.clear();
  } else if (line == "/where") {
    // Offered for pasting elsewhere, a browser's address bar included.
    const std::string place = craftPath(worldState, roundInt(craft.x), roundInt(craft.y));
    addMessage("Location: " + place);
    clipboardSet(place, selectionClipboard);
    line.clear();
  } else if (line.compare(0, 6, "/goto ") == 0) {
    // The line goes whether or not the place could be reached.
    gotoLocation(line.substr(6), craft, view);
    line.clear();
  }
  // Anything else is chat with no one to hear it: it waits in the line.
}

void appendLimited(std::string& line, const std::string& text) {
  line.append(text, 0, consoleLineLimit - std::min(line.size(), consoleLineLimit));
}

// Once the answer is in: the pasted text, then the keys held back while it
// was awaited, in order. True when one of them was Enter; the keys after it
// are dropped, as the console closes there.
bool landPaste(Console& console) {
  std::string pasted;
  const PasteResult result = takePaste(pasted);
  if (result == PasteResult::Waiting) return false;
  console.pasting = false;
  if (result == PasteResult::NoAnswer) addMessage(pasteGaveUpText());
  std::string& line = console.line;
  appendLimited(line, pasted);
  std::vector<std::string> keys = std::move(console.heldBack);
  console.heldBack.clear();
  for (const std::string& key : keys) {
    const int code = key.empty() ? -1 : static_cast<unsigned char>(key[0]);
    if (code < 0) clipboardSet(line, selectionClipboard);
    else if (code == '\r') return true;
    else if (code == 8 && !line.empty()) line.pop_back();
    else if (code >= 32 && code <= 246) appendLimited(line, key.substr(0, 1));
  }
  return false;
}

} // namespace

void resetConsole() { console = Console(); }

std::string pingAnswer() { return "PING: " + std::to_string(roundInt(responseTime * 1000)); }

std::string editLine(LineEditor& editor, const std::string& prompt, int x, int y,
                     const std::string& line, const FrameInput& input, const std::string& mask) {
  const std::string& key = input.key;
  std::string result = line;
  int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  if (code >= 32 && code <= 246 && result.size() < consoleLineLimit) result += static_cast<char>(code);
  eraseStep(editor, result, code, input.held(KeyBackspace));

  std::string shown = mask.empty() ? result : std::string(result.size(), mask[0]);
  drawText(x, y, visibleLine(prompt, shown, x), interfaceColour(ConsoleInput));
  return result;
}

bool passGate(ShortcutGate& gate, const FrameInput& input, double now) {
  // A key since the last frame ends the wait, as the held key's own repeat does.
  if (!(now >= gate.closedUntil || input.keyPosted)) return false;
  gate.closedUntil = now + shortcutPause;
  return true;
}

std::string pasteGaveUpText() {
  return "Paste gave up: no answer from the clipboard in " + std::to_string(pasteBoundSeconds) +
         " seconds";
}

void consoleStep(Console& console, const FrameInput& input, Ship& craft, ViewGrid& view) {
  std::string& line = console.line;
  const double now = programClock();
  const bool chordV = input.held(KeyCtrl) && input.held(KeyV);
  const bool chordC = input.held(KeyCtrl) && input.held(KeyC);
  if (console.pasting && !input.key.empty()) console.heldBack.push_back(input.key);
  line = editLine(console.editor, "> ", 224, 752, line, console.pasting ? FrameInput() : input,
                  std::string());
  if (chordV && !console.pasting && passGate(console.pasteGate, input, now))
    console.pasting = startPaste(selectionClipboard);
  bool enter = false;
  if (console.pasting) enter = landPaste(console);
  if (chordC && passGate(console.copyGate, input, now)) {
    if (console.pasting) console.heldBack.push_back(std::string());
    else clipboardSet(line, selectionClipboard);
  }
  if (enter || (!console.pasting && input.held(KeyEnter))) confirmLine(console, craft, view);
}

void keySleep(int milliseconds) {
  // A key arriving meanwhile (the shortcut's own repeat) cuts the wait short.
  while (milliseconds > 50) {
    if (takeKeyPosted()) return;
    pauseMs(50);
    milliseconds -= 50;
  }
  if (milliseconds > 0) pauseMs(milliseconds);
}
