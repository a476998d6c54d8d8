// Timekeeping read from the program clock of the platform.
#include "platform/timers.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "base/rounding.h"

GameClock gameClock;

void startTimer(IntervalTimer& timer, double interval, bool enabled) {
  timer.interval = interval;
  timer.enabled = enabled;
  timer.startTime = programClock();
}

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
  counter.dt = 0;
  counter.frames = 0;
  counter.periodStart = programClock();
  counter.lastFrame = counter.periodStart;
}

void countFrame(FrameRateCounter& counter) {
  if (counter.frames < INT32_MAX) ++counter.frames;
  double now = programClock();
  // The last frame's own duration, not an average, so one slow frame cannot
  // speed up every frame after it; the cap keeps a stall from teleporting.
  if (counter.secondsPerFrame > 0)
    counter.dt = std::clamp(now - counter.lastFrame, 0.0, maxFrameSeconds);
  counter.lastFrame = now;
  if (now > counter.periodStart + 1.0) {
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
  if (timerElapsed(gameClock.timer)) {
    ++gameClock.ticks;
    restartTimer(gameClock.timer);
  }
}

uint64_t clockTicks() { return gameClock.ticks; }
