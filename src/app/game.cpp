// Start-up in its fixed order, then the frame cycle until Escape or close.
#include "app/game.h"

#include <cstdio>
#include <string>

#include "app/platform/platform.h"

int runGame(int, char**) {
  usePlatform(x11Backend());
  std::string error;
  if (!openWindow("Quorvane Client", error)) {
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return 1;
  }
  int drawPage = 0;
  for (;;) {
    selectPages(drawPage, 1 - drawPage);
    clearPage();
    std::string key = nextKey();
    drawPage = 1 - drawPage;
    pauseMs(2);
    if (key == "\x1b" || key == extendedKey(KeyWindowClose)) break;
  }
  closeWindow();
  return 0;
}
