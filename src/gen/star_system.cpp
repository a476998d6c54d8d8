// Star systems built from an inter-stellar cell, and the solar-system generator.
#include "gen/star_system.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "gen/galaxy.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "gen/sources.h"
#include "world/tables.h"

// Turns one inter-stellar cell into a star system and answers what each cell of it looks like. The
// cell's coordinates give a seed, the seed fixes the order of random draws, and those draws fill
// the counts, then the suns, then the planets of one body array, with planets directly after suns.
// The tile functions read the system through generatorSources together with the noise tables, so
// buildStarSystem has to run before them for the two to agree.
const int8_t sunCountTable[32] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                  1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6};
const int8_t planetCountTable[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10};
const int32_t planetWidths[8] = {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
const char* const bodyKindNames[4] = {"sun", "gas giant", "rocky planet", "gaia planet"};

namespace {
constexpr double degrees = 0.017453292519943; // degrees to radians, as the universe has it
constexpr double interstellarSide = 8388608;  // the system seed's row length

const Name noName;
const Name sunName("sun");
const Name emptinessName("emptiness");
const Name distantStarName("distant star");
const Name kindNames[4] = {bodyKindNames[0], bodyKindNames[1], bodyKindNames[2],
                           bodyKindNames[3]};

// The bodies a record can hold, whatever its counts say.
int bodyEnd(int first, int count) { return std::clamp(first + count, 0, 33); }

int32_t drawInt(RandomSequence& s, int32_t a, int32_t b) {
  int32_t v = 0;
  randomIntsFrom(s, a, b, &v, 1);
  return v;
}

// Every sun takes its draws in a fixed order: class, colour jitter, x distance, y distance.
// Reordering them would change every system. With four suns the accumulated steps of 90 degrees
// put them at 0, 90, 270 and 540 (that is, 180) degrees from the start.
void placeSuns(StarSystem& system, RandomSequence& s) {
  double angle = uniformFrom(s) * 360;
  const StarClass* chosen = nullptr; // none yet: colour 0, size 0
  for (int i = 0; i < system.sunCount; ++i) {
    double u = uniformFrom(s);
    double sum = 0;
    // Walks the running sum of probabilities until it passes u. If rounding leaves the total at or
    // below u, the class of the previous sun stays chosen.
    for (const StarClass& c : starClasses) {
      sum += c.probability;
      if (sum > u) {
        chosen = &c;
        break;
      }
    }
    uint32_t classColour = chosen ? chosen->colour : 0;
    uint8_t classSize = chosen ? chosen->size : 0;
    Body& sun = system.bodies[i];
    sun.index = static_cast<uint8_t>(i);
    sun.radius = classSize;
    sun.colour = jitterColourFrom(s, classColour, 25);
    // The angle accumulates: sun i lies (0 + 1 + ... + i) steps from the start.
    angle = angle + i * (360.0 / system.sunCount);
    double half = system.size / 2.0;
    // The x and y distances are separate draws, so a sun need not lie on a circle round the
    // centre.
    sun.x = roundInt(drawInt(s, classSize, 255) * std::cos(angle * degrees) + half);
    sun.y = roundInt(half - drawInt(s, classSize, 255) * std::sin(angle * degrees));
  }
}

void placePlanets(StarSystem& system, RandomSequence& s) {
  int first = system.sunCount;
  for (int i = first; i < first + system.planetCount; ++i) {
    Body& planet = system.bodies[i];
    // i counts from the start of the body array, so with two suns the first planet gets the system
    // seed * 100 + 2.
    planet.seed = system.seed * 100 + i;
    planet.index = static_cast<uint8_t>(i);
    planet.kind = static_cast<int8_t>(GasGiant + floorInt(uniformFrom(s) * 3)); // to GaiaPlanet
    if (planet.kind == GasGiant) {
      planet.colour = 0xFF800000;
      // Only gas giants make this draw, so the kind shifts every later draw of the system.
      planet.palette = static_cast<uint8_t>(floorInt(uniformFrom(s) * 6) + 1);
    } else {
      planet.colour = planet.kind == RockyPlanet ? 0xFF808080 : 0xFF00FF00;
    }
    double angle = uniformFrom(s) * 360;
    planet.x = roundInt(drawInt(s, 30, 100) * std::cos(angle * degrees) + 512);
    planet.y = roundInt(512 - drawInt(s, 30, 100) * std::sin(angle * degrees));
    // Gas giants take entries 5 to 7 (16384 to 65536), the other kinds entries 0 to 4 (512 to
    // 8192).
    if (planet.kind == GasGiant)
      planet.width = planetWidths[floorInt(uniformFrom(s) * 3) + 5];
    else
      planet.width = planetWidths[floorInt(uniformFrom(s) * 5)];
    planet.height = planet.width / 2;
  }
}

Glyph colourGlyph(uint8_t symbol, uint32_t colour, Name name) {
  return Glyph(symbol, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), name);
}

// The system seed's draws: the counts, the suns, the planets.
void drawBodies(StarSystem& system, RandomSequence& s) {
  // Reseeding here makes the bodies depend on the seed alone, whatever was drawn from the sequence
  // before.
  reseedSequence(s, system.seed);
  // A draw of 0.6 gives index 19 and so two suns; 18 of the 32 entries give a single sun.
  system.sunCount = sunCountTable[floorInt(uniformFrom(s) * 32)];
  system.planetCount = planetCountTable[floorInt(uniformFrom(s) * 32)];
  placeSuns(system, s);
  placePlanets(system, s);
}
} // namespace

void buildStarSystem(StarSystem& system, int32_t x, int32_t y) {
  system = StarSystem();
  system.x = x;
  system.y = y;
  system.size = 1024;
  // Read before the tables below are rebuilt from the system seed.
  system.nebulaColour = glyphColour(interstellarTile(x, y).ground);
  // Cell (5, 2) gives 2 * 8388608 + 5 = 16777221. The product is taken in double because it passes
  // the int32 range from y = 256 on.
  system.seed = double(y) * interstellarSide + x;
  seedPermutationTables(system.seed, humidityNoise); // tables 1..3
  drawBodies(system, sharedRandom());
}

void drawStarSystemBodies(StarSystem& system, int32_t x, int32_t y, RandomSequence& sequence) {
  system = StarSystem();
  system.x = x;
  system.y = y;
  system.size = 1024;
  // Must stay the same formula as in buildStarSystem, or the two would place different bodies for
  // one cell.
  system.seed = double(y) * interstellarSide + x;
  drawBodies(system, sequence);
}

Glyph distantStarGlyph(int32_t x, int32_t y) {
  int32_t s = generatorSources.starSystem->size;
  double wx = wrapCoordinate(x, s), wy = wrapCoordinate(y, s);
  uint8_t n = fractalNoise(wx, wy, s, s, 4, humidityNoise);
  // Only noise values divisible by ten become stars, and the value is also the grey level: 130
  // shows a star of grey 130, 131 shows nothing.
  if (n % 10 != 0) return Glyph(0, 0, 0, 0, emptinessName);
  return Glyph(46, n, n, n, distantStarName);
}

Tile starSystemTile(int32_t x, int32_t y) {
  const StarSystem& system = *generatorSources.starSystem;
  int32_t s = system.size;
  int32_t ix = wrapCoordinate(x, s), iy = wrapCoordinate(y, s);
  double wx = ix, wy = iy;
  Glyph top = distantStarGlyph(ix, iy);
  // A planet's cell shows the planet alone.
  for (int i = std::max<int>(system.sunCount, 0); i < bodyEnd(system.sunCount, system.planetCount); ++i) {
    const Body& planet = system.bodies[i];
    if (planet.x == ix && planet.y == iy)
      return Tile(colourGlyph(79, planet.colour, kindNames[planet.kind & 3]), Glyph(0, 0, 0, 0, noName),
                  0, nullptr);
  }
  int32_t glow = 0;
  uint32_t sunColour = 0;
  TileAnimator animator = nullptr;
  for (int i = 0; i < bodyEnd(0, system.sunCount); ++i) {
    const Body& sun = system.bodies[i];
    // Exact for every distance a system holds; double keeps far cells defined.
    double dx = double(int64_t(ix) - sun.x), dy = double(int64_t(iy) - sun.y);
    int32_t d = roundInt(std::sqrt(dx * dx + dy * dy));
    // Also skips a sun of radius 0, which keeps the division below from dividing by zero.
    if (d >= sun.radius) continue;
    // Falls from 256 at the centre to 128 at half the radius; the noise then shifts it by at most
    // 16 either way before the clamp.
    glow = 256 - roundInt(double(d) / sun.radius * 256);
    int32_t flicker = roundInt((fractalNoise(wx, wy, s, s, 2, vegetationNoise) - 128) / 8.0);
    glow = std::clamp(glow + flicker, 0, 255);
    sunColour = sun.colour;
    top = Glyph(0, 0, 0, 0, sunName);
    animator = sunFlicker;
    break; // the first sun whose disc holds the cell wins
  }
  uint32_t v = contrastCurve(fractalNoise(wx, wy, s, s, 32, elevationNoise), 200, 0.99);
  // Doubling the glow makes the sun's colour cover the nebula fully from glow 128 up; a glow of 64
  // mixes them about half and half.
  double f = std::min(255, glow * 2) / 255.0;
  uint8_t channel[3];
  for (int k = 0; k < 3; ++k) {
    int shift = 16 - 8 * k;
    uint32_t shade = (((system.nebulaColour >> shift) & 0xFF) * v) >> 8;
    double sunChannel = double((sunColour >> shift) & 0xFF);
    channel[k] = roundLowByte(sunChannel * f + shade * (1 - f));
  }
  return Tile(top, Glyph(219, channel[0], channel[1], channel[2], noName), 0, animator);
}

Tile sunFlicker(Tile tile, int32_t, int32_t) {
  if (tile.ground.symbol == 0) return tile;
  // One draw shifts all three channels alike, so the cell brightens or dims as a whole, apart from
  // channels that hit 0 or 255.
  int32_t d = randomInt(-15, 15);
  tile.ground.r = uint8_t(std::clamp(tile.ground.r + d, 0, 255));
  tile.ground.g = uint8_t(std::clamp(tile.ground.g + d, 0, 255));
  tile.ground.b = uint8_t(std::clamp(tile.ground.b + d, 0, 255));
  return tile;
}

// Compares coordinates as given, without the wrapping starSystemTile does, so callers need cells
// already inside the system. The clamps keep the search within the 33 bodies even for odd counts.
int planetAt(const StarSystem& system, int32_t x, int32_t y) {
  int first = std::max(0, int(system.sunCount));
  int end = std::min(first + std::max(0, int(system.planetCount)), 33);
  for (int i = first; i < end; ++i)
    if (system.bodies[i].x == x && system.bodies[i].y == y) return i;
  return -1;
}
