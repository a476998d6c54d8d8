// The native game's page for the browser test to compare the canvas with:
// the headless platform past the title, optionally at a place, after enough
// frames for the view to settle, written as raw R, G, B, A bytes. A place
// that cannot be read is reported in the log, as the page reports it.
//   web_reference OUTPUT [PLACE]
#include <cstdio>
#include <string>
#include <vector>

#include "app/game.h"
#include "nav/location.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/web_text.h"
#include "ui/messages.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: web_reference OUTPUT [PLACE]\n", stderr);
    return 2;
  }
  usePlatform(headlessBackend());
  postKey("q"); // passes the title, as the browser test's key does
  if (startGame({"quorvane"}, stdout, stderr) >= 0) return 1;
  // A place the page cannot read leaves the start view and says so.
  if (argc > 2 && !gotoPlace(argv[2], gameLoop.craft, gameLoop.view))
    addMessage(unreadablePlaceMessage(argv[2]));
  for (int frame = 0; frame < 300; ++frame) {
    advanceHeadlessClock(0.02);
    runFrame();
  }
  Page& page = platform.pages[1 - gameLoop.drawPage]; // the one just drawn
  settlePage(page); // not shown yet: blank what its clear left behind
  std::vector<unsigned char> bytes;
  bytes.reserve(page.pixels.size() * 4);
  for (uint32_t p : page.pixels) {
    bytes.push_back(static_cast<unsigned char>(p >> 16));
    bytes.push_back(static_cast<unsigned char>(p >> 8));
    bytes.push_back(static_cast<unsigned char>(p));
    bytes.push_back(0xFF);
  }
  FILE* out = std::fopen(argv[1], "wb");
  bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out) ok = std::fclose(out) == 0 && ok;
  endGame();
  return ok ? 0 : 1;
}
