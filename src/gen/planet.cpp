// Planets: the terrain classes drawn from the planet seed, the terrain rules
// and the planet-map generator.
#include "gen/planet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "base/rounding.h"
#include "platform/timers.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "gen/planet_sample.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "world/tables.h"

// Turns a planet's seed into a set of terrain classes, then map coordinates into tiles.
// setUpPlanet seeds the noise tables and draws the classes, so it has to run before planetMapTile,
// which takes a noise sample for the cell, lets terrainTile choose a class for it and jitters the
// colour. Gas giants skip the classes and take band colours instead. The classes, the random
// sequence and the water's shimmer phase are shared state, so the order of draws decides the
// colours.
const uint8_t vegetationSymbols[20] = {5,   6,   12,  15,  37,  38,  102, 109, 110, 116,
                                       164, 229, 230, 231, 232, 234, 235, 237, 238, 239};

namespace {
// Interned once: the generators run millions of times and must not build strings.
const Name waterName("water"), lavaName("lava"), snowName("snow"), iceName("ice");
const Name rockName("rock"), groundName("ground"), desertName("desert"), hillName("hill");
const Name lowMountainName("low mountain"), highMountainName("high mountain");
const Name lowMountainsName("low mountains"), highMountainsName("high mountains");
const Name vegetationNames[5] = {"tundra-like vegetation", "forest-like vegetation",
                                 "swamp-like vegetation", "savanna-like vegetation",
                                 "jungle-like vegetation"};

// Terrain-class slots the generators read.
enum Slot { WaterSlot = 0, SnowSlot = 2, GroundSlot = 5, DesertSlot = 8, HillSlot = 11,
            HighMountainSlot = 13, TundraSlot = 14, ForestSlot = 15, SwampSlot = 16,
            SavannaSlot = 17, JungleSlot = 18 };

// One state serves all water tiles, so the whole surface shimmers in the same phase.
struct ShimmerState {
  uint16_t phase = 0;
  double lastTime = 0;
};
ShimmerState shimmer;

// round(u * scale + offset); a channel keeps only its low 8 bits (256 is 0).
uint8_t drawChannel(RandomSequence& r, double scale, double offset = 0) {
  return roundLowByte(uniformFrom(r) * scale + offset);
}

struct Colour {
  uint8_t r = 0, g = 0, b = 0;
};

// Each channel starts at 200, which keeps the colour near white. Blue is drawn first and red last;
// another order would give the same seed other colours.
Colour drawPale(RandomSequence& r) {
  Colour c;
  c.b = drawChannel(r, 55, 200);
  c.g = drawChannel(r, 55, 200);
  c.r = drawChannel(r, 55, 200);
  return c;
}

Colour drawFull(RandomSequence& r) { // red, green, blue in that order
  Colour c;
  c.r = drawChannel(r, 256);
  c.g = drawChannel(r, 256);
  c.b = drawChannel(r, 256);
  return c;
}

int channelSum(const Colour& c) { return c.r + c.g + c.b; }

Glyph slotGlyph(uint8_t symbol, const Colour& c, const Name& name) {
  return Glyph(symbol, c.r, c.g, c.b, name);
}

Tile mountainTile(const TerrainClasses& classes, uint8_t e) {
  // Callers pass e above 160, so l runs from 211 to 255 and f from about 0.46 down to 0. At e =
  // 161 the hill colour weighs 1 - 51/95 = 0.46; from e = 205 up only the high mountain colour is
  // left.
  int l = std::min(255, e + 50);
  // Single precision, as the colours were tuned with it.
  float f = 1.0f - static_cast<float>(l - 160) / 95.0f;
  double fd = f;
  const Glyph& hill = classes[HillSlot];
  const Glyph& high = classes[HighMountainSlot];
  auto mix = [fd](uint8_t a, uint8_t b) { return roundLowByte(a * fd + b * (1 - fd)); };
  const Name& name = e > 215 ? highMountainsName : e > 190 ? lowMountainsName : hillName;
  Glyph top(30, mix(hill.r, high.r), mix(hill.g, high.g), mix(hill.b, high.b), name);
  return Tile(top, Glyph(), 0, nullptr);
}

// The first match wins, so overlaps go to the earlier rule: t = 155 with m = 160 is jungle, not
// swamp, and t = 70 with m = 50 is forest, not tundra. With -1 the caller falls back to snow or
// ground.
int vegetationSlot(uint8_t t, uint8_t m) {
  if (t > 150 && m > 150) return JungleSlot;
  if (t > 128 && t < 161 && m > 150) return SwampSlot;
  if (t > 60 && t < 161 && m > 40) return ForestSlot;
  if (t > 20 && t < 80 && m > 40) return TundraSlot;
  if (t > 161 && t < 200 && m > 40 && m < 80) return SavannaSlot;
  return -1;
}
} // namespace

void setUpPlanet(const Body& planet) {
  seedPermutationTables(planet.seed, levelNoiseTables);
  if (planet.kind != Sun) buildTerrainClasses(planet.seed);
  // The class draws vary in number, so the sequence is seeded again to start what follows from the
  // same point for a given seed.
  reseedRandom(planet.seed);
}

void buildTerrainClasses(double seed) {
  if (seed != -1) reseedRandom(seed);
  drawTerrainClasses(sharedRandom(), terrainClasses);
}

// Every colour depends on the draws before it: adding, dropping or moving one changes all later
// classes of the same seed.
void drawTerrainClasses(RandomSequence& r, TerrainClasses& slots) {
  Colour water;
  water.b = drawChannel(r, 155, 100);
  water.g = drawChannel(r, 128);
  water.r = drawChannel(r, 64);
  slots[0] = slotGlyph(247, water, waterName);
  Colour lava;
  // Lava's blue stays 0 and takes no draw.
  lava.g = drawChannel(r, 256);
  lava.r = drawChannel(r, 128, 128);
  slots[1] = slotGlyph(126, lava, lavaName);
  Colour snow = drawPale(r);
  slots[2] = slotGlyph(46, snow, snowName);
  slots[3] = slotGlyph(44, drawPale(r), iceName);
  slots[4] = slotGlyph(111, drawPale(r), rockName);
  Colour ground;
  // Redraws all three channels until their sum is at most 384, so 200, 150, 100 (450) is refused.
  do ground = drawFull(r);
  while (channelSum(ground) > 384);
  slots[5] = slotGlyph(46, ground, groundName);
  slots[6] = slotGlyph(44, ground, groundName);
  slots[7] = slotGlyph(111, ground, rockName);
  slots[11] = slotGlyph(30, ground, hillName);
  Colour between{roundLowByte((snow.r + ground.r) / 2.0), roundLowByte((snow.g + ground.g) / 2.0),
                 roundLowByte((snow.b + ground.b) / 2.0)};
  slots[12] = slotGlyph(30, between, lowMountainName);
  slots[13] = slotGlyph(30, snow, highMountainName);
  Colour desert;
  // Red 100, green 120, blue 200 is drawn again; the same sum with red at 200 and blue at 100 is
  // kept.
  do desert = drawFull(r); // bright bluish colours are no desert
  while (channelSum(desert) > 384 && desert.b > desert.r && desert.b > desert.g);
  slots[8] = slotGlyph(46, desert, desertName);
  slots[9] = slotGlyph(44, desert, desertName);
  slots[10] = slotGlyph(111, desert, rockName);
  for (int i = 0; i < 5; ++i) {
    Colour plant;
    plant.b = drawChannel(r, 256);
    plant.g = drawChannel(r, 256);
    plant.r = drawChannel(r, 256);
    uint8_t symbol = vegetationSymbols[floorInt(uniformFrom(r) * 20)];
    // Slots 14 to 18 must stay in the order of vegetationNames, as i indexes both.
    slots[TundraSlot + i] = slotGlyph(symbol, plant, vegetationNames[i]);
  }
  slots[19] = Glyph();
  slots[20] = Glyph();
}

// Coordinates wrap, so x = -1 on a planet 100 wide samples column 99.
Tile planetMapTile(int32_t x, int32_t y) {
  const Body& planet = *generatorSources.planet;
  if (planet.kind == GasGiant) return gasGiantTile(x, y);
  int32_t w = planet.width, h = planet.height;
  if (w <= 0 || h <= 0) return Tile(); // no planet to sample
  // The noise is kept per cell; the terrain classes may have changed since and
  // the jitter draws every time, so both run on each call.
  TerrainSample s =
      keptTerrainSample({w, h, planet.kind}, wrapCoordinate(x, w), wrapCoordinate(y, h));
  Tile tile = terrainTile(s.elevation, s.temperature, s.humidity, s.vegetation);
  jitterTile(tile, 25);
  return tile;
}

Tile terrainTile(uint8_t e, uint8_t t, uint8_t m, uint8_t v) {
  return terrainTile(terrainClasses, e, t, m, v);
}

Tile terrainTile(const TerrainClasses& classes, uint8_t e, uint8_t t, uint8_t m, uint8_t v) {
  // The order of the tests matters: height alone makes a mountain, then water goes before desert
  // and plants.
  if (e > 160) return mountainTile(classes, e);
  if (e < 120 && t > 40 && t < 180 && m > 50)
    return Tile(classes[WaterSlot], Glyph(0, 0, 0, 150, Name()), 0, waterShimmer);
  int slot = -1;
  if (t > 180 && m < 100) slot = DesertSlot;
  else if (v > 128) slot = vegetationSlot(t, m);
  // Also catches vegetation that found no slot: t = 10 gives snow, t = 100 ground.
  if (slot < 0) slot = t < 80 ? SnowSlot : GroundSlot;
  return Tile(classes[size_t(slot)], Glyph(), 0, nullptr);
}

Tile gasGiantTile(int32_t x, int32_t y) {
  // Bands wrap at the inter-stellar extent, not at the planet's own width and height.
  int32_t s = generatorSources.interstellar->extent;
  if (s <= 0) return Tile();
  BandColour c = gasGiantBands(wrapCoordinate(x, s), wrapCoordinate(y, s), s,
                               generatorSources.planet->palette);
  return Tile(Glyph(176, c.r, c.g, c.b, Name()), Glyph(), 0, nullptr);
}

Tile waterShimmer(Tile tile, int32_t x, int32_t y) {
  double now = programClock();
  // One step per call at most, however long the water went unseen.
  if (now > shimmer.lastTime + 0.1) {
    // Phases run 0 to 63, then start again at 0.
    shimmer.phase = uint16_t((shimmer.phase + 1) % 64);
    shimmer.lastTime = now;
  }
  tile.top.b = shimmerNoise(x, y, shimmer.phase);
  return tile;
}

// Needed if the clock starts over: with an old, later lastTime the phase would stand still until
// the clock passed it.
void resetWaterShimmer() { shimmer = ShimmerState(); }

uint16_t waterShimmerPhase() { return shimmer.phase; }
