// Browser key names and address fragments in the platform's terms.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/web_text.h"

// Table-driven checks of the conversions between browser strings and the game's own: a key's
// position to a scan code, a key's name to key buffer bytes, and an address fragment to a place
// and back. The functions are called on plain strings, with no platform or window set up. Each
// loop traces its input, so a failure names the row.
TEST(WebKeys, HeldCodeFollowsThePositionNotTheLayout) {
  struct Row {
    const char* code;
    int scan;
  } rows[] = {
      {"KeyW", KeyW},          {"KeyA", KeyA},         {"Digit1", Key1},      {"Digit9", Key9},
      {"ControlLeft", KeyCtrl}, {"ControlRight", KeyCtrl}, {"ShiftRight", KeyRightShift},
      {"Space", KeySpace},     {"F10", KeyF10},        {"ArrowUp", KeyUp},    {"ArrowDown", KeyDown},
      {"Numpad8", KeyUp},      {"NumpadEnter", KeyEnter}, {"Backspace", KeyBackspace},
      {"Escape", KeyEscape},   {"Unidentified", -1},   {"", -1},              {"MetaLeft", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(heldScanCodeOf(row.code), row.scan);
  }
}

// Text and posted are checked apart: Ctrl+C gives an empty entry that still counts as posted,
// while a lone modifier or a character without a code gives neither. Ctrl does not silence F10,
// which keeps its extended entry.
TEST(WebKeys, BufferEntriesAreThoseOfTheX11Backend) {
  struct Row {
    const char* key;
    bool ctrl;
    std::string entry;
    bool posted;
  } rows[] = {
      {"w", false, "w", true},
      {"W", false, "W", true},
      {"ArrowLeft", false, extendedKey(KeyLeft), true},
      {"F1", false, extendedKey(KeyF1), true},
      {"F10", true, extendedKey(KeyF10), true},
      {"Delete", false, extendedKey(83), true},
      {"Enter", false, "\r", true},
      {"Tab", false, "\t", true},
      {"Backspace", false, "\b", true},
      {"Escape", false, "\x1b", true},
      // Shortcuts type nothing: Ctrl+C must not add a "c" to the console line.
      {"c", true, "", true},
      {"1", true, "", true},
      {"Enter", true, "", true},
      {"Control", true, "", false},
      {"\xc3\xa9", false, "\x82", true},    // é
      {"\xe2\x96\x91", false, "\xb0", true}, // ░, outside Latin-1
      {"\xe2\x82\xac", false, "", false},   // €, which code page 437 lacks
      {"Shift", false, "", false},
      {"Dead", false, "", false},
      {"\xc3", false, "", false},             // a cut UTF-8 sequence
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    KeyEntry entry = keyBufferEntryOf(row.key, row.ctrl);
    EXPECT_EQ(entry.text, row.entry);
    EXPECT_EQ(entry.posted, row.posted);
  }
}

// One leading # is dropped and later ones separate the levels. Escapes are decoded too: in
// "#1%2C2%233,4", %2C becomes the comma and %23 the inner #, giving "1,2#3,4".
TEST(WebAddress, FragmentsAndPlacesRoundTrip) {
  struct Row {
    const char* fragment;
    const char* place;
  } rows[] = {
      {"#4194312,4194292", "4194312,4194292"},
      {"4194297,4194285#512,500", "4194297,4194285#512,500"},
      {"#10,20#3,4#-1,-1#7,8", "10,20#3,4#-1,-1#7,8"},
      {"#1%2C2%233,4", "1,2#3,4"},
      {"#", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fragment);
    EXPECT_EQ(placeFromFragment(row.fragment), row.place);
  }
  // The other direction: whatever gets escaped must decode to the same place, including a bare
  // percent sign.
  for (const char* place : {"4194297,4194285#512,500", "a b/c?%", "10,-20#-1,-1"}) {
    SCOPED_TRACE(place);
    EXPECT_EQ(placeFromFragment(fragmentFromPlace(place)), place);
    EXPECT_EQ(fragmentFromPlace(place).find_first_of(" /?"), std::string::npos);
  }
}

TEST(WebAddress, MalformedEscapesStayAsTheyStand) {
  // An escape with no digits, one digit or non-hex digits is kept literally.
  for (const char* fragment : {"%", "%4", "%zz1", "1,2%"}) {
    SCOPED_TRACE(fragment);
    EXPECT_EQ(placeFromFragment(fragment), fragment);
  }
}

// Each byte outside printable ASCII becomes one question mark, and only text longer than 60 bytes
// is cut: 61 give 60 and three dots.
TEST(WebAddress, UnreadablePlaceIsShownPrintableAndCut) {
  const std::string prefix = "Cannot read the place in the address: ";
  struct Row {
    std::string place, shown;
  } rows[] = {
      {"garbage", "garbage"},
      {"", ""},
      {"a\x01\x7f\xe9" "b", "a???b"},
      {std::string(60, 'x'), std::string(60, 'x')},
      {std::string(61, 'x'), std::string(60, 'x') + "..."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.place);
    EXPECT_EQ(unreadablePlaceMessage(row.place), prefix + row.shown);
  }
}
