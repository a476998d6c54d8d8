// The per-frame timing log asked for with --frame-log: one line a frame, for
// players who report stutter and for measuring the frame cycle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FrameLog {
  int fd = -1;            // -1: no log, or none any more after a failure
  uint64_t frames = 0;    // lines taken
  std::string batch;      // lines not yet written
  std::string path;       // named in the failure line
  FILE* report = nullptr; // where the one failure line goes
};

constexpr uint64_t frameLogFlushEvery = 16;

// Opens (empties) the log through the file unit: a regular file or a new
// one. When it cannot, says why in one line on `report` and gives false.
bool openFrameLog(FrameLog& log, const std::string& path, FILE* report);
// "<frame> <start s, 6 decimals> <work ms, 3 decimals>"; `end` is the clock
// when the frame's work is done, before its sleep. The first failed write
// says so in one line; the log then takes no more lines.
void logFrame(FrameLog& log, double start, double end);
void closeFrameLog(FrameLog& log); // writes the rest; a closed log takes no lines
