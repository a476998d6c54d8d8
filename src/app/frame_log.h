// The per-frame timing log asked for with --frame-log: one line a frame, for
// players who report stutter and for measuring the frame cycle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FrameLog {
  FILE* file = nullptr; // null: no log
  uint64_t frames = 0;  // lines written
};

constexpr uint64_t frameLogFlushEvery = 16;

// Opens (truncates) the log; false with the reason in `error` when it cannot.
bool openFrameLog(FrameLog& log, const std::string& path, std::string& error);
// "<frame> <start s, 6 decimals> <work ms, 3 decimals>"; `end` is the clock
// when the frame's work is done, before its sleep.
void logFrame(FrameLog& log, double start, double end);
void closeFrameLog(FrameLog& log); // flushes; a closed log takes no lines
