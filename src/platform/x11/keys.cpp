// The X11 keyboard: key events into held state and the key buffer, and the
// two fullscreen keys, which the backend keeps for itself.
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "base/cp437.h"
#include "platform/x11/state.h"

namespace {

// Set-1 codes of keys the game neither polls nor names elsewhere; they still
// reach the key buffer, as extended keys or held state.
constexpr int KeyAlt = 56;
constexpr int KeyHome = 71;
constexpr int KeyPageUp = 73;
constexpr int KeyEnd = 79;
constexpr int KeyPageDown = 81;
constexpr int KeyInsert = 82;
constexpr int KeyDelete = 83;
constexpr int KeyF11 = 87;
constexpr int KeyF12 = 88; // the last Linux input code that equals its set-1 code

// Keys with no set-1 code of their own in the X keycode (keycode - 8 is the
// Linux input code, which equals the set-1 code only for the main block).
int extendedScanCode(KeySym sym) {
  switch (sym) {
  case XK_Up: case XK_KP_Up: return KeyUp;
  case XK_Left: case XK_KP_Left: return KeyLeft;
  case XK_Right: case XK_KP_Right: return KeyRight;
  case XK_Down: case XK_KP_Down: return KeyDown;
  case XK_Home: case XK_KP_Home: return KeyHome;
  case XK_Prior: case XK_KP_Prior: return KeyPageUp;
  case XK_End: case XK_KP_End: return KeyEnd;
  case XK_Next: case XK_KP_Next: return KeyPageDown;
  case XK_Insert: case XK_KP_Insert: return KeyInsert;
  case XK_Delete: case XK_KP_Delete: return KeyDelete;
  case XK_F11: return KeyF11;
  case XK_F12: return KeyF12;
  default:
    if (sym >= XK_F1 && sym <= XK_F10) return KeyF1 + static_cast<int>(sym - XK_F1);
    return -1;
  }
}

int heldScanCode(XKeyEvent& event) {
  KeySym sym = XLookupKeysym(&event, 0);
  switch (sym) {
  case XK_Control_L: case XK_Control_R: return KeyCtrl;
  case XK_Shift_L: return KeyLeftShift;
  case XK_Shift_R: return KeyRightShift;
  case XK_KP_Enter: return KeyEnter;
  case XK_Alt_R: return KeyAlt;
  default: break;
  }
  int code = extendedScanCode(sym);
  if (code >= 0) return code;
  int inputCode = static_cast<int>(event.keycode) - 8;
  return inputCode >= 1 && inputCode <= KeyF12 ? inputCode : -1;
}

// F11 and Alt+Enter toggle fullscreen and never reach the game: an Enter
// held there would confirm the console line.
bool fullscreenKey(XKeyEvent& event) {
  KeySym sym = XLookupKeysym(&event, 0);
  return sym == XK_F11 ||
         ((sym == XK_Return || sym == XK_KP_Enter) && (event.state & Mod1Mask));
}

} // namespace

// The keyboard lookup turns Ctrl+3 and Ctrl+[ into ESC, and other Ctrl
// chords into control characters the game would take for Enter, Backspace or
// Tab; the game's Ctrl shortcuts are polled by scan code instead, so a chord
// posts no character, only the flag that ends a shortcut's pause.
void keyPressed(XKeyEvent& event) {
  if (fullscreenKey(event)) {
    toggleFullscreen();
    return;
  }
  setKeyHeld(heldScanCode(event), true);
  char text[32];
  KeySym sym = NoSymbol;
  int length = XLookupString(&event, text, sizeof text, &sym, nullptr);
  int extended = extendedScanCode(sym);
  if (extended >= 0) {
    postKey(extendedKey(extended));
    return;
  }
  if (length > 0 && (event.state & ControlMask)) {
    markKeyPosted();
    return;
  }
  for (int i = 0; i < length; ++i) {
    int code = cp437FromLatin1(static_cast<uint8_t>(text[i]));
    if (code == 27 && sym != XK_Escape) continue; // Escape only from its own key
    if (code >= 0) postKey(std::string(1, static_cast<char>(code)));
  }
}

void keyReleased(XKeyEvent& event) {
  if (XLookupKeysym(&event, 0) == XK_F11) return;
  setKeyHeld(heldScanCode(event), false);
}
