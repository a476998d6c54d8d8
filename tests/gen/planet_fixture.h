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

class PlanetFixture : public UniverseFixture {
 protected:

  // Binds a planet and sets it up as entering orbit does.
  void enter(int8_t kind, int32_t width, double seed, uint8_t palette = 0) {
    planet = Body();
    planet.kind = kind;
    planet.width = width;
    planet.height = width / 2;
    planet.seed = seed;
    planet.palette = palette;
    setUpPlanet(planet);
  }
};
