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

Console console;

namespace {

// No server in this edition, so nothing ever measures a round trip.
constexpr double responseTime = 0;

constexpr uint32_t inputColour = 0xFF96FAFAu;

void eraseStep(LineEditor& editor, std::string& line, int code, bool backspaceHeld) {
  double now = programClock();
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

// The message log's line holds this many characters.
constexpr size_t messageColumns = 73;

// "Cannot read the place: " and the place, printable and cut to the line.
std::string placeRefusal(const std::string& place) {
  std::string text = "Cannot read the place: ";
  const size_t room = messageColumns - text.size();
  const bool cut = place.size() > room;
  const size_t shown = cut ? room - 3 : place.size();
  for (size_t i = 0; i < shown; ++i) text += place[i] >= ' ' && place[i] <= '~' ? place[i] : '?';
  if (cut) text += "...";
  return text;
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
    // A place that cannot be read or reached leaves the craft where it is;
    // the line goes either way.
    const std::string place = line.substr(6);
    if (!gotoPlace(place, craft, view)) addMessage(placeRefusal(place));
    line.clear();
  }
  // Anything else is chat with no one to hear it: it waits in the line.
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
  drawText(x, y, prompt + shown + "|", inputColour);
  return result;
}

void consoleStep(Console& console, const FrameInput& input, Ship& craft, ViewGrid& view) {
  std::string& line = console.line;
  line = editLine(console.editor, "> ", 224, 752, line, input, std::string());
  if (input.held(KeyCtrl) && input.held(KeyV)) {
    const std::string pasted = clipboardGet(selectionClipboard);
    line.append(pasted, 0, consoleLineLimit - std::min(line.size(), consoleLineLimit));
    keySleep(500);
  }
  if (input.held(KeyCtrl) && input.held(KeyC)) {
    clipboardSet(line, selectionClipboard);
    keySleep(500);
  }
  if (input.held(KeyEnter)) confirmLine(console, craft, view);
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
