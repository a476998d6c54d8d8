// Framed panels, the ten-line message log that fades to dark grey, and
// text centred on a row of the text grid.
#include "ui/messages.h"

#include <algorithm>

#include "platform/platform.h"
#include "base/rounding.h"
#include "ui/palette.h"

MessageLog messageLog;

namespace {
constexpr int logLines = 10;
constexpr char doubleHorizontal = char(205);
constexpr char doubleVertical = char(186);
constexpr char cornerTopLeft = char(201);
constexpr char cornerTopRight = char(187);
constexpr char cornerBottomLeft = char(200);
constexpr char cornerBottomRight = char(188);
} // namespace

void resetMessageLog() { messageLog = MessageLog(); }

void addMessage(const std::string& text) {
  for (int n = logLines; n >= 2; --n) messageLog.lines[n] = std::move(messageLog.lines[n - 1]);
  messageLog.lines[1] = text;
}

void drawMessages(int x, int y, int count) {
  // Only ten lines exist; a larger count still sets the fade of the ten.
  int last = std::min(count, logLines);
  for (int i = 1; i <= last; ++i) {
    const std::string& line = messageLog.lines[i];
    if (line.empty()) return;
    double w = static_cast<double>(count - i) / count;
    drawText(x, y + 8LL * (i - 1), line, messageGrey(w));
  }
}

void drawPanel(int x1, int y1, int x2, int y2, uint32_t colour, const std::string& title) {
  long long left = x1, top = y1, right = x2, bottom = y2;
  // Formed in double so that no pair of ints can overflow; a frame too narrow
  // for a run gets none.
  int32_t n = std::max(0, roundInt((static_cast<double>(x2) - x1 - 8) / 8));
  // Only the characters that can reach the page are made: those wholly left
  // of it are skipped, and one page width of the rest is enough.
  long long runX = left + 8;
  long long skipped = runX < 0 ? std::min<long long>(n, -runX / 8) : 0;
  runX += 8 * skipped;
  long long shown = std::min<long long>(n - skipped, textColumns + 1);
  static const std::string longestRun(textColumns + 1, doubleHorizontal);
  std::string_view run(longestRun.data(), static_cast<size_t>(shown));
  drawText(runX, top, run, colour);
  drawText(runX, bottom, run, colour);
  for (long long y = top + 8; y <= bottom - 8; y += 8) {
    drawText(left, y, std::string_view(&doubleVertical, 1), colour);
    drawText(right, y, std::string_view(&doubleVertical, 1), colour);
  }
  drawText(left, top, std::string_view(&cornerTopLeft, 1), colour);
  drawText(right, top, std::string_view(&cornerTopRight, 1), colour);
  drawText(left, bottom, std::string_view(&cornerBottomLeft, 1), colour);
  drawText(right, bottom, std::string_view(&cornerBottomRight, 1), colour);
  if (title.empty()) return;
  long long width = 8LL * static_cast<long long>(title.size());
  fillBox(left + 15, top, left + width + 15, top + 7, 0xFF000000u);
  drawText(left + 16, top, title, colour);
}

void printCentred(const std::string& text, int row, int r, int g, int b) {
  if (r != -1 && g != -1 && b != -1) {
    setTextColour(0xFF000000u + static_cast<uint32_t>(r) * 65536u +
                  static_cast<uint32_t>(g) * 256u + static_cast<uint32_t>(b));
  }
  long long length = static_cast<long long>(text.size());
  long long column = (textColumns - length) / 2; // truncates toward zero
  moveCursor(row, static_cast<int>(std::max(column, -1LL)));
  printText(text, true);
}
