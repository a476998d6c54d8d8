// Browser key names and address fragments in the platform's terms.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/web_text.h"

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

TEST(WebKeys, BufferEntriesAreThoseOfTheX11Backend) {
  struct Row {
    const char* key;
    bool ctrl;
    std::string entry;
  } rows[] = {
      {"w", false, "w"},
      {"W", false, "W"},
      {"ArrowLeft", false, extendedKey(KeyLeft)},
      {"F1", false, extendedKey(KeyF1)},
      {"F10", true, extendedKey(KeyF10)},
      {"Delete", false, extendedKey(83)},
      {"Enter", false, "\r"},
      {"Tab", false, "\t"},
      {"Backspace", false, "\b"},
      {"Escape", false, "\x1b"},
      {"c", true, "\x03"}, // Ctrl+C must not type a "c" into the console
      {"V", true, "\x16"},
      {"1", true, "1"},
      {"\xc3\xa9", false, "\x82"},   // é
      {"\xe2\x96\x91", false, "\xb0"}, // ░, outside Latin-1
      {"\xe2\x82\xac", false, ""},   // €, which code page 437 lacks
      {"Shift", false, ""},
      {"Dead", false, ""},
      {"ab", false, ""},
      {"\xc3", false, ""},           // a cut UTF-8 sequence
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(keyBufferEntryOf(row.key, row.ctrl), row.entry);
  }
}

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
  for (const char* place : {"4194297,4194285#512,500", "a b/c?%", "10,-20#-1,-1"}) {
    SCOPED_TRACE(place);
    EXPECT_EQ(placeFromFragment(fragmentFromPlace(place)), place);
    EXPECT_EQ(fragmentFromPlace(place).find_first_of(" /?"), std::string::npos);
  }
}

TEST(WebAddress, MalformedEscapesStayAsTheyStand) {
  for (const char* fragment : {"%", "%4", "%zz1", "1,2%"}) {
    SCOPED_TRACE(fragment);
    EXPECT_EQ(placeFromFragment(fragment), fragment);
  }
}
