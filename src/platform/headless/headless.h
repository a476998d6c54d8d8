// The headless backend: pages stay in memory, keys come from tests, and the
// clock moves only when told (sleeps move it too), so runs are repeatable.
// Tests, tools and benchmarks pick it; the game never does.
#pragma once

#include "platform/platform.h"

const PlatformBackend& headlessBackend();
void setHeadlessClock(double seconds);
void advanceHeadlessClock(double seconds);
