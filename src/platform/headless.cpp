// The headless backend: pages stay in memory, keys come from tests, and the
// clock moves only when a test or a sleep moves it, so runs are repeatable.
#include "platform/platform.h"

static bool headlessOpen(const std::string&, std::string&) { return true; }
static void headlessSetTitle(const std::string&) {}
static void headlessPresent(const Page&) {}
static void headlessPoll() {}
static void headlessClose() {}
static double headlessClock() { return platform.fakeNow; }
static void headlessSleep(int milliseconds) {
  if (milliseconds > 0) platform.fakeNow += milliseconds / 1000.0;
}

const PlatformBackend& headlessBackend() {
  static const PlatformBackend backend{"headless",      headlessOpen,  headlessSetTitle,
                                       headlessPresent, headlessPoll,  headlessClose,
                                       headlessClock,   headlessSleep};
  return backend;
}

void setHeadlessClock(double seconds) { platform.fakeNow = seconds; }
void advanceHeadlessClock(double seconds) { platform.fakeNow += seconds; }
