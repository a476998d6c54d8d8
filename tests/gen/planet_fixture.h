// Shared state for the planet, surface and catalog tests: each test binds its
// own planet, space and landing area and starts from clean tables.
#pragma once

#include <gtest/gtest.h>

#include "universe_fixture.h"

#include "platform/timers.h"
#include "noise/noise.h"
#include "gen/planet.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "gen/surface.h"
#include "world/tables.h"

inline bool sameGlyph(const Glyph& a, const Glyph& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.symbol == b.symbol && a.flag == b.flag &&
         a.name == b.name;
}

inline bool sameTile(const Tile& a, const Tile& b) {
  return sameGlyph(a.top, b.top) && sameGlyph(a.ground, b.ground) && a.flags == b.flags &&
         a.animator == b.animator;
}

// A planet of the given kind, width (the height half of it), seed and
// palette, as a star system lists it.
inline Body testPlanet(int8_t kind, int32_t width, double seed, uint8_t palette = 0) {
  Body p;
  p.kind = kind;
  p.width = width;
  p.height = width / 2;
  p.seed = seed;
  p.palette = palette;
  return p;
}

class PlanetFixture : public UniverseFixture {
 protected:

  // Binds a planet and sets it up as entering orbit does.
  void enter(int8_t kind, int32_t width, double seed, uint8_t palette = 0) {
    planet = testPlanet(kind, width, seed, palette);
    setUpPlanet(planet);
  }

  // What flying in the star system leaves: its own tables and a used sequence.
  static void inTheStarSystem() {
    seedPermutationTables(4242, 8);
    for (int i = 0; i < 77; ++i) uniformRandom();
  }
};
