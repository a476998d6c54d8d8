// Entry point of the game: the one place that picks the X11 backend.
#include "app/game.h"
#include "platform/x11/x11.h"

int main(int argc, char** argv) {
  usePlatform(x11Backend());
  return runGame(argc, argv);
}
