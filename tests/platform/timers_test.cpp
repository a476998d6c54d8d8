// The interval timers, the frame-rate counter and the game clock of the
// platform, on the headless clock that moves only when told.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/timers.h"

namespace {

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    usePlatform(headlessBackend());
    setHeadlessClock(1000.0);
    resetGameClock();
  }
};

} // namespace

TEST_F(Timers, IntervalTimerIsAOneShotGateUntilRestarted) {
  IntervalTimer timer;
  startTimer(timer, 0.5, true);
  EXPECT_FALSE(timerElapsed(timer));
  advanceHeadlessClock(0.5);
  EXPECT_FALSE(timerElapsed(timer)) << "exactly the interval is not yet past it";
  advanceHeadlessClock(0.001);
  EXPECT_TRUE(timerElapsed(timer));
  EXPECT_TRUE(timerElapsed(timer));
  EXPECT_FALSE(timer.enabled);
  restartTimer(timer);
  EXPECT_FALSE(timerElapsed(timer));

  IntervalTimer disabled;
  startTimer(disabled, 10.0, false);
  EXPECT_TRUE(timerElapsed(disabled));
}

TEST_F(Timers, FrameCounterAveragesWholePeriods) {
  FrameRateCounter counter;
  startCounter(counter);
  EXPECT_EQ(framesPerSecond(counter), 0) << "no rate before the first period";
  for (int i = 0; i < 49; ++i) {
    advanceHeadlessClock(0.02);
    countFrame(counter);
  }
  EXPECT_EQ(counter.secondsPerFrame, 0.0) << "0.98 s is not a whole period";
  advanceHeadlessClock(0.27);
  countFrame(counter); // the 50th frame, 1.25 s after the start
  EXPECT_NEAR(counter.secondsPerFrame, 0.025, 1e-9);
  EXPECT_EQ(framesPerSecond(counter), 40);
  EXPECT_EQ(counter.frames, 0);
  // Between replacements the readout does not change.
  advanceHeadlessClock(0.5);
  countFrame(counter);
  EXPECT_NEAR(counter.secondsPerFrame, 0.025, 1e-9);
  EXPECT_EQ(framesPerSecond(counter), 40);
}

// dt once was the last period's average, so one stall inflated every frame
// of the next second.
TEST_F(Timers, DtIsThePreviousFrameCappedAndZeroInTheFirstSecond) {
  FrameRateCounter counter;
  startCounter(counter);
  struct Row {
    double frame; // seconds since the previous countFrame
    double dt;
  };
  const Row rows[] = {
      {0.5, 0.0},   {0.4, 0.0},    {0.2, 0.0}, // completes the first period: still 0
      {0.004, 0.004}, {1.0, 0.1},  {0.004, 0.004}, {0.1, 0.1}, {0.25, 0.1}, {0.016, 0.016},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.frame);
    advanceHeadlessClock(row.frame);
    countFrame(counter);
    EXPECT_NEAR(counter.dt, row.dt, 1e-9);
  }
  setHeadlessClock(900.0); // a clock set backwards never gives a negative step
  countFrame(counter);
  EXPECT_EQ(counter.dt, 0.0);
}

TEST_F(Timers, GameClockTicksAtMostOncePerFrame) {
  advanceClock();
  EXPECT_EQ(clockTicks(), 0u);
  advanceHeadlessClock(0.9);
  advanceClock();
  EXPECT_EQ(clockTicks(), 0u);
  advanceHeadlessClock(30.0); // a long pause adds one tick, not thirty
  advanceClock();
  EXPECT_EQ(clockTicks(), 1u);
  advanceClock();
  EXPECT_EQ(clockTicks(), 1u);
  advanceHeadlessClock(1.01);
  advanceClock();
  EXPECT_EQ(clockTicks(), 2u);
}
