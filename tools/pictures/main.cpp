// Writes the README's pictures into the directory given (docs/ by default).
#include <cstdio>
#include <string>

#include "pictures/scenes.h"

int main(int argc, char** argv) {
  const std::string directory = argc > 1 ? argv[1] : "docs";
  std::string error;
  if (!writePictures(directory, error)) {
    std::fprintf(stderr, "quorvane-pictures: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
