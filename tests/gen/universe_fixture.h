// A test's own universe: every generator source bound to records of the
// test, and the shared sequence, noise tables and fixed tables as at start-up.
#pragma once

#include <gtest/gtest.h>

#include "platform/timers.h"
#include "noise/noise.h"
#include "gen/planet.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "gen/universe.h"
#include "world/tables.h"

class UniverseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = generatorSources;
    generatorSources = {&galaxy, &space, &system, &planet, &area};
    resetUniverse();
    resetGameClock();
  }
  void TearDown() override { generatorSources = saved; }

  // Noise tables 1..8 as the galaxy-level views read them.
  static void seedGalaxyTables() { seedPermutationTables(42, 8); }

  GeneratorSources saved{};
  Galaxy galaxy;
  InterstellarSpace space;
  StarSystem system;
  Body planet;
  SurfaceMap area;
};
