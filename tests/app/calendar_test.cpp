// The game clock as the Information panel writes it.
#include <gtest/gtest.h>

#include "app/game_frame.h"
#include "base/text_buffer.h"

TEST(Calendar, ShowsTheGameClocksTicks) {
  struct Row {
    uint64_t ticks;
    const char* text;
  };
  // An epoch is 20 spans of 25 units of 100000 beats, counted from 1001; the last row, 49999999,
  // is the final beat before Epoch 1002.
  const Row rows[] = {
      {0, "Epoch 1001, Span 0, Unit 0, Beat 0"},
      {50000000ull + 3 * 2500000ull + 4 * 100000ull + 56,
       "Epoch 1002, Span 3, Unit 4, Beat 56"},
      {99999, "Epoch 1001, Span 0, Unit 0, Beat 99999"},
      {2500000ull * 20 - 1, "Epoch 1001, Span 19, Unit 24, Beat 99999"},
  };
  for (const Row& row : rows) {
    // EXPECT_EQ lets later rows run, so a failure needs its tick count.
    SCOPED_TRACE(row.ticks);
    TextBuffer text;
    writeCalendar(text, row.ticks);
    EXPECT_EQ(text.view(), row.text);
  }
}
