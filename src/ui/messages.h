// Panels, the message log and centred text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Main thread only: the frame adds the lines and draws them.
struct MessageLog {
  std::array<std::string, 11> lines; // 1 newest .. 10 oldest; 0 unused
};

extern MessageLog messageLog;

void resetMessageLog();
void addMessage(const std::string& text);
void drawMessages(int x, int y, int count);
void drawPanel(int x1, int y1, int x2, int y2, uint32_t colour, const std::string& title);
void printCentred(const std::string& text, int row, int r, int g, int b);
