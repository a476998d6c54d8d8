// The console on any key sequence, with a live craft and view. Each event
// is one byte of held keys, one byte giving the key's length (low 2 bits)
// and the time the frame takes (the rest, in 5 ms), then the key's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "live_world.h"
#include "ui/console.h"
#include "platform/headless/headless.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

void holdKeys(uint8_t bits) {
  releaseAllKeys();
  const bool ctrl = bits & 4;
  setKeyHeld(KeyEnter, bits & 1);
  setKeyHeld(KeyBackspace, bits & 2);
  setKeyHeld(KeyCtrl, ctrl);
  // With Ctrl, V and C are the clipboard shortcuts; those have their own
  // tests against a real X server, so here the letters are held alone.
  setKeyHeld(KeyV, (bits & 8) && !ctrl);
  setKeyHeld(KeyC, (bits & 16) && !ctrl);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (livefuzz::startLiveGame(), true);
  (void)started;
  Ship& craft = gameLoop.craft;
  ViewGrid& view = gameLoop.view;
  gotoLocation("4194312,4194292", craft, view);
  resetConsole();
  const std::string& line = console.line;

  size_t typed = 0;
  for (size_t i = 0; i + 2 <= size;) {
    const uint8_t held = data[i], shape = data[i + 1];
    i += 2;
    const size_t length = std::min<size_t>(shape & 3, size - i);
    const std::string key(reinterpret_cast<const char*>(data + i), length);
    i += length;
    advanceHeadlessClock((shape >> 2) * 0.005);
    holdKeys(held);
    if (!key.empty() && uint8_t(key[0]) >= 32 && uint8_t(key[0]) <= 246) ++typed;
    console.open = true; // the navigation step opens it again after Enter
    FrameInput input = takeFrameInput(); // the held keys just set
    input.key = key;
    consoleStep(console, input, craft, view);
    check(line.size() <= typed);
    for (char c : line) check(uint8_t(c) >= 32 && uint8_t(c) <= 246);
    check(worldState.level >= GalaxyMap && worldState.level <= Special);
  }
  releaseAllKeys();
  return 0;
}
