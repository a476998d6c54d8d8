// The golden universe catalog: what the fixed seeds generate near the start,
// printed as text and compared with tests/golden/universe.txt. With
// QUORVANE_UPDATE_GOLDEN=1 in the environment the file is rewritten instead.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gen/galaxy.h"
#include "gen/planet_map.h"
#include "planet_fixture.h"

namespace {
// The scan is a square of 13 by 13 cells centred here: x from 4194306 to 4194318, y from 4194286
// to 4194298.
constexpr int32_t startX = 4194312, startY = 4194292;
constexpr int32_t scanRadius = 6;

std::string goldenPath() {
#ifdef QUORVANE_SOURCE_DIR
  return std::string(QUORVANE_SOURCE_DIR) + "/tests/golden/universe.txt";
#else
  std::string here = __FILE__; // .../tests/gen/catalog_test.cpp
  // Cuts at the last "/gen/", so ".../tests/gen/catalog_test.cpp" becomes
  // ".../tests/golden/universe.txt".
  return here.substr(0, here.rfind("/gen/")) + "/golden/universe.txt";
#endif
}

std::string hex(uint32_t colour) {
  char text[16];
  // The mask keeps the low 24 bits, so the result is always six digits: 0x1A2 prints as 0001a2.
  std::snprintf(text, sizeof text, "%06x", colour & 0xFFFFFFu);
  return text;
}

// A stream would by default print a double such as 4194312 as 4.19431e+06, hiding digits of a
// seed; this prints it in full, without a fraction.
std::string whole(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

// A newline at the very end adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::string glyphText(const Glyph& g) {
  std::ostringstream out;
  out << int(g.symbol) << " " << hex(glyphColour(g)) << " \"" << g.name.str() << "\"";
  return out.str();
}

// Collects the whole catalog in out. The star systems come first, because printing them also picks
// the rocky and gaia planets that the later sections describe.
class UniverseCatalog : public PlanetFixture {
 protected:
  void SetUp() override {
    PlanetFixture::SetUp();
    generatorSources.starSystem = &system;
  }

  void interstellarTables() { seedPermutationTables(space.seed, 8); }

  std::vector<std::pair<int32_t, int32_t>> markedCells() {
    interstellarTables();
    std::vector<std::pair<int32_t, int32_t>> cells;
    // Rows run outermost, which fixes the order of the systems in the text and so which planets
    // are found first.
    for (int32_t y = startY - scanRadius; y <= startY + scanRadius; ++y)
      for (int32_t x = startX - scanRadius; x <= startX + scanRadius; ++x)
        if (starSystemMarker(x, y).symbol != 0) cells.push_back({x, y});
    return cells;
  }

  void printSystem(int32_t x, int32_t y) {
    Glyph marker = starSystemMarker(x, y);
    interstellarTables(); // the nebula colour is read from the galaxy's tables
    buildStarSystem(system, x, y);
    out << "system " << x << "," << y << " marker " << glyphText(marker) << " seed "
        << whole(system.seed) << " nebula " << hex(system.nebulaColour) << " suns "
        << int(system.sunCount) << " planets " << int(system.planetCount) << "\n";
    for (int i = 0; i < system.sunCount + system.planetCount; ++i) {
      const Body& b = system.bodies[i];
      out << "  body " << int(b.index) << " " << bodyKindNames[b.kind] << " at " << b.x << ","
          << b.y << " colour " << hex(b.colour);
      if (b.kind == 0) out << " radius " << int(b.radius);
      else out << " width " << b.width << " seed " << whole(b.seed);
      if (b.kind == 1) out << " palette " << int(b.palette);
      out << "\n";
      // A width of zero means none found yet, so the first planet of each kind is kept and later
      // ones are only listed.
      if (b.kind == 2 && !rocky.width) rocky = b;
      if (b.kind == 3 && !gaia.width) gaia = b;
    }
  }

  void printPlanet(const Body& body) {
    // The fixture's planet stays set after the call; shore() and printLandingArea() read it, so
    // they work on the planet printed last.
    planet = body;
    setUpPlanet(planet);
    buildPlanetMap(planet);
    out << "\nplanet " << bodyKindNames[body.kind] << " seed " << whole(body.seed) << " width "
        << body.width << "\n";
    for (int slot = 0; slot < 19; ++slot)
      out << "  class " << slot << " " << glyphText(terrainClasses[size_t(slot)]) << "\n";
    out << "  planet map " << planetMap.columns << " x " << planetMap.rows << "\n";
    // At most 16 by 8 cells are shown, spread evenly: with 32 columns, j = 3 reads column 6. A
    // smaller map shows each cell once.
    int across = std::min(16, planetMap.columns), down = std::min(8, planetMap.rows);
    for (int i = 0; i < down; ++i) {
      out << "   ";
      for (int j = 0; j < across; ++j)
        out << " " << hex(glyphColour(planetMap.at(j * planetMap.columns / across, i * planetMap.rows / down).top));
      out << "\n";
    }
    std::map<std::string, int> terrain;
    // The steps need a height of at least 32 and a width of at least 64, or they would be zero. A
    // 4096 x 2048 planet is sampled every 64 cells both ways, 2048 samples in all.
    for (int32_t y = 0; y < body.height; y += body.height / 32)
      for (int32_t x = 0; x < body.width; x += body.width / 64) ++terrain[planetMapTile(x, y).top.name.str()];
    out << "  terrain of 64 x 32 map cells:";
    for (const auto& [name, count] : terrain) out << " \"" << name << "\" " << count;
    out << "\n";
  }

  // The first dry cell west of water, scanning rows from a quarter of the way
  // down, for an area with some water in it.
  std::pair<int32_t, int32_t> shore() {
    for (int32_t y = planet.height / 4; y < planet.height; y += 16)
      for (int32_t x = 1; x < planet.width; ++x)
        if (planetMapTile(x, y).top.name == "water" && planetMapTile(x - 1, y).top.name != "water")
          return {x - 1, y};
    // With no shore on the scanned rows a fixed spot is used, so an area is still printed.
    return {planet.width / 3, planet.height / 2};
  }

  void printLandingArea(int32_t px, int32_t py) {
    // Numbers the cells row by row: width 4096, px 10, py 3 gives 12298. Converting the width
    // first keeps the product out of 32-bit integers.
    double seed = double(planet.width) * py + px;
    buildSurfaceMap(area, px, py, seed);
    out << "\nlanding area " << px << "," << py << " of seed " << whole(planet.seed) << " (area seed "
        << whole(seed) << ")\n";
    std::map<std::string, int> names;
    int solid = 0;
    for (int32_t x = 0; x < 128; ++x)
      for (int32_t y = 0; y < 128; ++y) {
        const Tile& t = area.at(x, y);
        // The symbol is part of the key, so tiles with one name but different symbols are counted
        // apart.
        ++names["\"" + t.top.name.str() + "\" " + std::to_string(t.top.symbol)];
        solid += t.flags & tileSolid;
      }
    for (const auto& [name, count] : names) out << "  " << name << ": " << count << "\n";
    out << "  solid " << solid << "\n";
    for (int32_t c : {0, 64, 127})
      out << "  cell " << c << "," << c << " top " << glyphText(area.at(c, c).top) << " ground "
          << glyphText(area.at(c, c).ground) << "\n";
  }

  StarSystem system;
  Body rocky, gaia;
  std::ostringstream out;
};
} // namespace

TEST_F(UniverseCatalog, MatchesTheGoldenFile) {
  out << "Quorvane universe catalog (galaxy seed " << whole(space.seed) << ")\n";
  out << "star systems within " << scanRadius << " cells of " << startX << "," << startY << "\n";
  for (auto [x, y] : markedCells()) printSystem(x, y);
  // Must come before printPlanet(), whose terrain steps would be zero for a body without a width.
  ASSERT_TRUE(rocky.width && gaia.width) << "the scan found no rocky or no gaia planet";
  printPlanet(rocky);
  printPlanet(gaia);
  // Relies on the gaia planet having been printed last.
  auto [shoreX, shoreY] = shore();
  printLandingArea(shoreX, shoreY);
  std::string text = out.str();

  const std::string path = goldenPath();
  const char* update = std::getenv("QUORVANE_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the file; any other value, or none, compares.
  if (update && std::string(update) == "1") {
    // Binary mode here and in the read below keeps line ends the same on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.good()) << "could not write " << path;
    std::printf("rewrote %s\n", path.c_str());
    return;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file.good()) << "no " << path << "; run with QUORVANE_UPDATE_GOLDEN=1 to create it";
  std::stringstream golden;
  golden << file.rdbuf();
  std::vector<std::string> want = lines(golden.str()), got = lines(text);
  // Runs to the longer text, so missing or extra lines also fail: with 10 lines wanted and 9
  // printed, the tenth is compared with the end mark.
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string end = "<end of text>";
    ASSERT_EQ(i < want.size() ? want[i] : end, i < got.size() ? got[i] : end)
        << "first difference at line " << i + 1 << " of " << path;
  }
}
