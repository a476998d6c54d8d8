// What the browser hands the game as text, turned into the platform's terms:
// keyboard event names into scan codes and key-buffer entries, and the
// address fragment into a location path and back. Pure, so it is tested on
// every build, not only in the browser.
#pragma once

#include <string>
#include <string_view>

// The set-1 scan code held down for a KeyboardEvent.code (a key's position,
// whatever the layout prints on it); -1 for keys the game never polls.
int heldScanCodeOf(std::string_view code);

// What a key press posts, as the X11 backend posts it: an extended key for
// arrows, the editing block and F1..F12; the control code of Enter, Tab,
// Backspace and Escape; otherwise the typed character in code page 437.
// With Ctrl only extended keys post an entry, and a key that would type is
// still counted as posted. Keys that type nothing (Shift, or a character the
// code page lacks) post nothing.
struct KeyEntry {
  std::string text; // "" for none
  bool posted;      // whether the key-posted flag is set
};
KeyEntry keyBufferEntryOf(std::string_view key, bool ctrl);

// A location path from the text after '#' in the address (percent-decoded;
// malformed escapes are kept as they stand).
std::string placeFromFragment(std::string_view fragment);
// The fragment naming a location path; bytes an address may not carry are
// percent-encoded.
std::string fragmentFromPlace(std::string_view place);

// The message log's line for an address whose place cannot be read: the
// place as it came, cut to the log's width, with '?' for bytes it cannot show.
std::string unreadablePlaceMessage(std::string_view place);
