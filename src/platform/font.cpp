// The code page 437 font the game draws with. The build reads it from the
// build machine's console fonts (tools/font_table.cpp) and compiles it in, so
// the program needs no font package and reads no font file.
#include "platform/console_font.h"

#include <cstring>

#include "platform/platform.h"

void loadConsoleFont() {
  std::memcpy(platform.font, consoleFontGlyphs, sizeof platform.font);
  platform.fontLoaded = true;
}
