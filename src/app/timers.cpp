// Timekeeping read from the program clock of the platform.
#include "app/timers.h"

#include <cmath>

#include "app/platform/platform.h"
#include "app/platform/rounding.h"

// Builds one-shot timers, a frame-rate average and a slow tick counter on programClock. Nothing
// runs in the background: time is noticed only when timerElapsed, countFrame or advanceClock is
// called, so the main loop has to call them regularly.
GameClock gameClock;

void startTimer(IntervalTimer& timer, double interval, bool enabled) {
  timer.interval = interval;
  timer.enabled = enabled;
  timer.startTime = programClock();
}

// A timer that has run out disables itself, and a disabled timer counts as elapsed, so this stays
// true until restartTimer or startTimer.
bool timerElapsed(IntervalTimer& timer) {
  if (!timer.enabled) return true;
  if (programClock() > timer.startTime + timer.interval) {
    timer.enabled = false;
    return true;
  }
  return false;
}

void restartTimer(IntervalTimer& timer) {
  timer.enabled = true;
  timer.startTime = programClock();
}

void startCounter(FrameRateCounter& counter) {
  counter.secondsPerFrame = 0;
  counter.frames = 0;
  counter.periodStart = programClock();
}

void countFrame(FrameRateCounter& counter) {
  if (counter.frames < INT32_MAX) ++counter.frames;
  double now = programClock();
  if (now > counter.periodStart + 1.0) {
    // The frame was counted above, so the divisor is at least 1. 40 frames in 1.25 seconds give
    // 0.03125 seconds each, shown as 32 a second.
    counter.secondsPerFrame = (now - counter.periodStart) / counter.frames;
    counter.frames = 0;
    counter.periodStart = now;
  }
}

int32_t framesPerSecond(const FrameRateCounter& counter) {
  // Before the first period completes there is no rate to show.
  if (counter.secondsPerFrame <= 0) return 0;
  return floorInt(1.0 / counter.secondsPerFrame);
}

void resetGameClock() { gameClock = GameClock(); }

void advanceClock() {
  if (!gameClock.started) {
    startTimer(gameClock.timer, 1.0, true);
    gameClock.started = true;
  }
  // Adds at most one tick per call and restarts from the present, so a gap of several seconds
  // gives one tick and the rest is not made up.
  if (timerElapsed(gameClock.timer)) {
    ++gameClock.ticks;
    restartTimer(gameClock.timer);
  }
}

uint64_t clockTicks() { return gameClock.ticks; }

std::string clockText() {
  // 100000 beats make a unit, 25 units a span and 20 spans an epoch, with epochs counted from
  // 1001. Tick 123456789 reads "Epoch 1003, Span 9, Unit 9, Beat 56789".
  uint64_t t = gameClock.ticks;
  uint64_t epoch = t / 50000000 + 1001;
  int32_t span = static_cast<int32_t>(t / 2500000) % 20;
  int32_t unit = static_cast<int32_t>(t / 100000) % 25;
  uint64_t beat = t % 100000;
  return "Epoch " + std::to_string(epoch) + ", Span " + std::to_string(span) + ", Unit " +
         std::to_string(unit) + ", Beat " + std::to_string(beat);
}
