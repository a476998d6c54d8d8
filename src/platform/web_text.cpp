// Key names and address fragments from the browser, in the platform's terms.
#include "platform/web_text.h"

#include <algorithm>
#include <cstdint>

#include "base/cp437.h"
#include "platform/platform.h"

namespace {

struct NamedCode {
  std::string_view name;
  int code;
};

// Positions of the PC keyboard, by their KeyboardEvent.code names. The right
// Ctrl and Alt, the keypad's Enter and the grey editing keys share their set-1
// codes with the main keys, as the X11 backend reports them.
constexpr NamedCode positions[] = {
    {"Escape", 1},        {"Digit1", 2},         {"Digit2", 3},        {"Digit3", 4},
    {"Digit4", 5},        {"Digit5", 6},         {"Digit6", 7},        {"Digit7", 8},
    {"Digit8", 9},        {"Digit9", 10},        {"Digit0", 11},       {"Minus", 12},
    {"Equal", 13},        {"Backspace", 14},     {"Tab", 15},          {"KeyQ", 16},
    {"KeyW", 17},         {"KeyE", 18},          {"KeyR", 19},         {"KeyT", 20},
    {"KeyY", 21},         {"KeyU", 22},          {"KeyI", 23},         {"KeyO", 24},
    {"KeyP", 25},         {"BracketLeft", 26},   {"BracketRight", 27}, {"Enter", 28},
    {"ControlLeft", 29},  {"KeyA", 30},          {"KeyS", 31},         {"KeyD", 32},
    {"KeyF", 33},         {"KeyG", 34},          {"KeyH", 35},         {"KeyJ", 36},
    {"KeyK", 37},         {"KeyL", 38},          {"Semicolon", 39},    {"Quote", 40},
    {"Backquote", 41},    {"ShiftLeft", 42},     {"Backslash", 43},    {"KeyZ", 44},
    {"KeyX", 45},         {"KeyC", 46},          {"KeyV", 47},         {"KeyB", 48},
    {"KeyN", 49},         {"KeyM", 50},          {"Comma", 51},        {"Period", 52},
    {"Slash", 53},        {"ShiftRight", 54},    {"NumpadMultiply", 55}, {"AltLeft", 56},
    {"Space", 57},        {"CapsLock", 58},      {"F1", 59},           {"F2", 60},
    {"F3", 61},           {"F4", 62},            {"F5", 63},           {"F6", 64},
    {"F7", 65},           {"F8", 66},            {"F9", 67},           {"F10", 68},
    {"NumLock", 69},      {"ScrollLock", 70},    {"Numpad7", 71},      {"Numpad8", 72},
    {"Numpad9", 73},      {"NumpadSubtract", 74}, {"Numpad4", 75},     {"Numpad5", 76},
    {"Numpad6", 77},      {"NumpadAdd", 78},     {"Numpad1", 79},      {"Numpad2", 80},
    {"Numpad3", 81},      {"Numpad0", 82},       {"NumpadDecimal", 83}, {"IntlBackslash", 86},
    {"F11", 87},          {"F12", 88},           {"ControlRight", 29}, {"AltRight", 56},
    {"NumpadEnter", 28},  {"NumpadDivide", 53},  {"ArrowUp", 72},      {"ArrowLeft", 75},
    {"ArrowRight", 77},   {"ArrowDown", 80},     {"Home", 71},         {"PageUp", 73},
    {"End", 79},          {"PageDown", 81},      {"Insert", 82},       {"Delete", 83},
};

// Keys posted as extended keys, by their KeyboardEvent.key names: what they
// do, not where they are, so the keypad's 8 with Num Lock on types "8".
constexpr NamedCode extendedKeys[] = {
    {"ArrowUp", KeyUp}, {"ArrowLeft", KeyLeft}, {"ArrowRight", KeyRight}, {"ArrowDown", KeyDown},
    {"Home", 71},       {"PageUp", 73},         {"End", 79},              {"PageDown", 81},
    {"Insert", 82},     {"Delete", 83},         {"F11", 87},              {"F12", 88},
    {"F1", 59},         {"F2", 60},             {"F3", 61},               {"F4", 62},
    {"F5", 63},         {"F6", 64},             {"F7", 65},               {"F8", 66},
    {"F9", 67},         {"F10", 68},
};

constexpr NamedCode controlKeys[] = {
    {"Enter", '\r'}, {"Tab", '\t'}, {"Backspace", '\b'}, {"Escape", '\x1b'},
};

int lookUp(std::string_view name, const NamedCode* table, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (table[i].name == name) return table[i].code;
  return -1;
}

template <size_t N>
int lookUp(std::string_view name, const NamedCode (&table)[N]) {
  return lookUp(name, table, N);
}

// The one code point of a UTF-8 text, or -1 if it holds none or several.
int64_t singleCodePoint(std::string_view text) {
  if (text.empty()) return -1;
  const auto lead = static_cast<uint8_t>(text[0]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || text.size() != length) return -1;
  uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return -1;
    value = value << 6 | (next & 0x3F);
  }
  return value;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

int heldScanCodeOf(std::string_view code) { return lookUp(code, positions); }

// The typed text of a key without Ctrl: its control code or its character.
static std::string typedText(std::string_view key) {
  int control = lookUp(key, controlKeys);
  if (control >= 0) return std::string(1, static_cast<char>(control));
  int64_t point = singleCodePoint(key);
  int code = point < 32 ? -1 : cp437FromUnicode(static_cast<uint32_t>(point));
  return code > 0 ? std::string(1, static_cast<char>(code)) : std::string();
}

KeyEntry keyBufferEntryOf(std::string_view key, bool ctrl) {
  int extended = lookUp(key, extendedKeys);
  if (extended >= 0) return {extendedKey(extended), true};
  // With Ctrl a key is a shortcut: it types nothing, but still counts as a
  // key arriving, as on X11.
  const bool types = lookUp(key, controlKeys) >= 0 || singleCodePoint(key) >= 0;
  if (ctrl) return {std::string(), types};
  std::string text = typedText(key);
  return {text, !text.empty()};
}

std::string placeFromFragment(std::string_view fragment) {
  if (!fragment.empty() && fragment[0] == '#') fragment.remove_prefix(1);
  std::string place;
  for (size_t i = 0; i < fragment.size(); ++i) {
    bool escaped = fragment[i] == '%' && i + 2 < fragment.size();
    int high = escaped ? hexDigit(fragment[i + 1]) : -1;
    int low = escaped ? hexDigit(fragment[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      place += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      place += fragment[i];
    }
  }
  return place;
}

std::string fragmentFromPlace(std::string_view place) {
  constexpr char digits[] = "0123456789ABCDEF";
  std::string fragment;
  for (char c : place) {
    const auto byte = static_cast<uint8_t>(c);
    // Paths are numbers, commas, minus signs and '#', which an address keeps
    // as they stand; anything else is escaped.
    bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 c == ',' || c == '-' || c == '#' || c == '.' || c == '_' || c == '~';
    if (plain) {
      fragment += c;
    } else {
      fragment += '%';
      fragment += digits[byte >> 4];
      fragment += digits[byte & 15];
    }
  }
  return fragment;
}

std::string unreadablePlaceMessage(std::string_view place) {
  constexpr size_t shown = 60; // the log's 100 columns less the text before it
  std::string text = "Cannot read the place in the address: ";
  for (size_t i = 0; i < place.size() && i < shown; ++i)
    text += place[i] >= ' ' && place[i] <= '~' ? place[i] : '?';
  if (place.size() > shown) text += "...";
  return text;
}
