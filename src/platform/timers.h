// Interval timers, the frame-rate counter behind dt, and the game clock.
#pragma once

#include <cstdint>

struct IntervalTimer {
  double interval = 0;  // seconds that must pass
  double startTime = 0; // program clock at the last start
  bool enabled = false; // false once it has reported an elapsed interval
};

void startTimer(IntervalTimer& timer, double interval, bool enabled);
bool timerElapsed(IntervalTimer& timer); // one-shot: true until restarted
void restartTimer(IntervalTimer& timer);

struct FrameRateCounter {
  double periodStart = 0;
  double secondsPerFrame = 0; // average of the last whole period, for the readout
  double lastFrame = 0;       // program clock at the previous frame
  double dt = 0;              // the previous frame's duration, capped; 0 in the first period
  int32_t frames = 0;
};

constexpr double maxFrameSeconds = 0.1; // a longer stall moves the world as this much

void startCounter(FrameRateCounter& counter);
void countFrame(FrameRateCounter& counter); // call once at the start of every frame
int32_t framesPerSecond(const FrameRateCounter& counter); // 0 before a period

// Main thread only: advanced once a frame, a tick a second.
struct GameClock {
  uint64_t ticks = 0;
  IntervalTimer timer;
  bool started = false;
};

extern GameClock gameClock;

void resetGameClock();
void advanceClock();
uint64_t clockTicks();
