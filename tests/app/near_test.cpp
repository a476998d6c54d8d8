// The guide listing: its golden text for the start location, every path in
// it taken through the goto, and the operands it refuses. With
// QUORVANE_UPDATE_GOLDEN=1 in the environment the golden file is rewritten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "app/near.h"
#include "app/settings.h"
#include "gen/star_system.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "play_directory.h"

namespace {

const std::string goldenPath = std::string(QUORVANE_SOURCE_DIR) + "/tests/golden/near.txt";

// A file that cannot be opened gives an empty string, which lines() turns into no lines, and
// MatchesTheGoldenFile reports that as a missing file.
std::string golden() {
  std::ifstream file(goldenPath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A line end closes a line and does not begin another, so a final line end adds no empty line, and
// an empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::string near(std::vector<std::string> operands, int expectStatus = 0) {
  std::string out;
  EXPECT_EQ(runNear(operands, out), expectStatus);
  return out;
}

} // namespace

TEST(NearListing, MatchesTheGoldenFile) {
  const std::string text = near({});
  const char* update = std::getenv("QUORVANE_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the file. This branch returns before the comparison, so such a
  // run checks nothing but the writing.
  if (update && std::string(update) == "1") {
    std::ofstream file(goldenPath, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.good()) << "could not write " << goldenPath;
    return;
  }
  std::vector<std::string> want = lines(golden()), got = lines(text);
  ASSERT_FALSE(want.empty()) << "no " << goldenPath << "; run the update-golden-near target";
  // The loop runs to the end of the longer text, with the marker standing in for the shorter one.
  // With 10 lines wanted and 12 got, i = 10 compares the marker with the eleventh line. The first
  // difference ends the test, since one added line would shift those after it.
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string end = "<end of text>";
    ASSERT_EQ(i < want.size() ? want[i] : end, i < got.size() ? got[i] : end)
        << "first difference at line " << i + 1 << " of " << goldenPath;
  }
}

// The same text from the command line, whatever ran in the process before:
// the listing starts from the universe as start-up makes it.
TEST(NearListing, DoesNotDependOnWhatRanBefore) {
  const std::string first = near({"4194312,4194292", "5"});
  // The random generator, the permutation tables and the interstellar seed outlive a test, so they
  // are disturbed here before the listing is made again.
  reseedRandom(7);
  seedPermutationTables(123, 10);
  worldState.interstellar.seed = 99;
  StartupSettings settings;
  std::string out;
  EXPECT_EQ(parseCommandLine(settings, {"quorvane", "--near", "4194312,4194292", "5"}, out), 0);
  EXPECT_EQ(out, first);
}

TEST(NearListing, SystemsComeNearestFirstThenByRowThenColumn) {
  const std::regex system(R"(^system (\d+),(\d+)#\d+,\d+  distance ([0-9.]+)$)");
  // The tuple holds distance, row and column in that order, so plain tuple comparison gives the
  // order wanted. Systems at 5,3 and 4,4 with the same printed distance become (d, 3, 5) and (d,
  // 4, 4), and the one in row 3 must come first.
  std::vector<std::tuple<double, long, long>> order;
  for (const std::string& line : lines(golden())) {
    std::smatch m;
    if (std::regex_match(line, m, system))
      order.emplace_back(std::stod(m[3]), std::stol(m[2]), std::stol(m[1]));
  }
  // Without this, a pattern that matched nothing would leave an empty list, which counts as
  // sorted.
  EXPECT_GE(order.size(), 5u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  for (const auto& [d, y, x] : order) EXPECT_LE(d, nearDefaultRadius);
}

// Offsets that cross the space's edge wrap, and a path written past the edge
// names the same cell as its wrapped form.
TEST(NearListing, WrapsAroundTheEdgesOfSpace) {
  // The space is 8388608 cells across: -3 + 8388608 = 8388605 and 8388610 - 8388608 = 2.
  EXPECT_EQ(near({"-3,8388610", "9"}), near({"8388605,2", "9"}));
  // Left of the corner cell 0,0 the columns start again just below 8388608, so a coordinate above
  // the middle, 4194304, means the edge was crossed. The four letters together take systems on
  // both sides of both edges.
  std::string text = near({"0,0", "12"});
  std::set<char> sides;
  for (const std::string& line : lines(text)) {
    if (line.rfind("system ", 0) != 0) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(^system (\d+),(\d+)#.*)"))) << line;
    sides.insert(std::stol(m[1]) > 4194304 ? 'W' : 'E');
    sides.insert(std::stol(m[2]) > 4194304 ? 'N' : 'S');
  }
  EXPECT_EQ(sides, (std::set<char>{'E', 'N', 'S', 'W'})) << text;
}

TEST(NearListing, ReadsPathsAndRadii) {
  struct Row {
    std::string path;
    int32_t x, y;
  };
  // Only the first pair becomes the cell, and it is kept as written: -5 is not wrapped here. A #
  // at either end is allowed, and as many as six pairs are read.
  const Row paths[] = {
      {"4194312,4194292", 4194312, 4194292},
      {"#12,34#", 12, 34},
      {"-5,-2147483648", -5, INT32_MIN},
      {"4194311,4194290#568,488#-1,-1#4096,2048#64,64", 4194311, 4194290},
      {"1,2#3,4#5,6#7,8#9,10#11,12", 1, 2},
  };
  for (const Row& row : paths) {
    SCOPED_TRACE(row.path);
    NearCell cell;
    ASSERT_TRUE(readNearPath(row.path, cell));
    EXPECT_EQ(cell.x, row.x);
    EXPECT_EQ(cell.y, row.y);
  }
  struct Radius {
    std::string text;
    int32_t value;
  };
  for (const Radius& row : {Radius{"0", 0}, Radius{"007", 7}, Radius{"64", nearMaxRadius}}) {
    // -1 is no row's value, so a reader that returns true without storing a radius fails, even for
    // 0.
    int32_t r = -1;
    EXPECT_TRUE(readNearRadius(row.text, r)) << row.text;
    EXPECT_EQ(r, row.value);
  }
}

TEST(NearListing, RefusesWhatItCannotReadWithOneLineNamingIt) {
  struct Row {
    std::vector<std::string> operands;
    std::string named;
  };
  // 2147483648 is one more than a signed 32-bit integer holds, and 4294967308 is 2^32 + 12, which
  // would pass as radius 12 if its high bits were dropped. Seven pairs are one too many. In the
  // last row the line end and the control byte become question marks, and the name is cut after 40
  // characters: those 5 and 35 nines.
  const Row rows[] = {
      {{"12"}, "\"12\""},
      {{"1,2,"}, "\"1,2,\""},
      {{"x,2"}, "\"x,2\""},
      {{"1,+2"}, "\"1,+2\""},
      {{" 1,2"}, "\" 1,2\""},
      {{"1,2##3,4"}, "\"1,2##3,4\""},
      {{"##"}, "\"##\""},
      {{"2147483648,0"}, "\"2147483648,0\""},
      {{"1,99999999999999999999"}, "\"1,99999999999999999999\""},
      {{"1,2#3,4#5,6#7,8#9,10#11,12#13,14"}, "\"1,2#3,4#5,6#7,8#9,10#11,12#13,14\""},
      {{"-v"}, "\"-v\""},
      {{"1,2", "65"}, "\"65\""},
      {{"1,2", "-1"}, "\"-1\""},
      {{"1,2", "4294967308"}, "\"4294967308\""},
      {{"1,2", "1e3"}, "\"1e3\""},
      {{"1,2", "12", "3"}, "\"3\""},
      {{"1,2\n\x01" + std::string(100, '9')}, "\"1,2??" + std::string(35, '9') + "...\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operands.back());
    std::string out = near(row.operands, 2);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(out.find(row.named), std::string::npos) << out;
  }
}

namespace {

// The game as start-up leaves it, with each path of the golden listing then
// taken by the strict goto of the console and the address, as typed there.
struct NearPaths : playtest::PlayDirectory {};

} // namespace

// The listing is read as a walk with memory: a system line goes there, and the suns and planet
// lines below it are checked against the system then loaded. A planet line sets planetIndex, kind
// and width, which the orbit and land lines after it rely on.
TEST_F(NearPaths, EveryPathReachesWhatItsLineSays) {
  ASSERT_TRUE(start());
  const std::regex system(R"(^system ((\d+),(\d+)#\d+,\d+)  distance .*)");
  const std::regex suns(R"(^  suns (\d+):(.*)$)");
  const std::regex planet(R"(^  planet (\d+): ([a-z ]+), map width (\d+)$)");
  const std::regex orbit(R"(^    orbit (\S+)$)"), land(R"(^    land  (\S+) on (.+)$)");
  int planetIndex = 0, kind = -1, width = 0, walked = 0;
  for (const std::string& line : lines(golden())) {
    SCOPED_TRACE(line);
    std::smatch m;
    const StarSystem& s = worldState.starSystem;
    if (std::regex_match(line, m, system)) {
      ASSERT_TRUE(gotoPlace(m[1], gameLoop.craft, gameLoop.view));
      EXPECT_EQ(worldState.level, SolarSystem);
      EXPECT_EQ(s.x, std::stol(m[2]));
      EXPECT_EQ(s.y, std::stol(m[3]));
      ++walked;
    } else if (std::regex_match(line, m, suns)) {
      EXPECT_EQ(s.sunCount, std::stoi(m[1]));
      std::string colours;
      for (int i = 0; i < s.sunCount; ++i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " #%06X", unsigned(s.bodies[i].colour & 0xFFFFFF));
        colours += hex;
      }
      EXPECT_EQ(colours, m[2].str());
    } else if (std::regex_match(line, m, planet)) {
      // Planets follow the suns in bodies, and the listing counts them from 1: with 2 suns, planet
      // 1 is bodies[2].
      planetIndex = s.sunCount + std::stoi(m[1]) - 1;
      ASSERT_LT(planetIndex, s.sunCount + s.planetCount);
      kind = s.bodies[planetIndex].kind;
      width = s.bodies[planetIndex].width;
      EXPECT_EQ(bodyKindNames[kind], m[2].str());
      EXPECT_EQ(width, std::stoi(m[3]));
    } else if (std::regex_match(line, m, orbit)) {
      // Copied before the goto, because s refers to the live world. The seed tells apart planets
      // that share a cell, where kind and width could agree by chance.
      const Body expected = s.bodies[planetIndex];
      ASSERT_TRUE(gotoPlace(m[1], gameLoop.craft, gameLoop.view));
      EXPECT_EQ(worldState.level, Orbit);
      EXPECT_EQ(worldState.planet.seed, expected.seed) << "another planet on the same cell";
      EXPECT_EQ(worldState.planet.kind, kind);
      EXPECT_EQ(worldState.planet.width, width);
      EXPECT_EQ(gameLoop.craft.x, 512); // the planet's disc is centred there
      ++walked;
    } else if (std::regex_match(line, m, land)) {
      const double planetSeed = worldState.planet.seed;
      ASSERT_TRUE(gotoPlace(m[1], gameLoop.craft, gameLoop.view));
      EXPECT_EQ(worldState.level, Surface);
      EXPECT_EQ(worldState.planet.seed, planetSeed);
      const Tile& under = worldState.surface.at(int32_t(gameLoop.craft.x), int32_t(gameLoop.craft.y));
      EXPECT_FALSE(under.flags & tileSolid);
      EXPECT_NE(under.top.name, "water");
      EXPECT_EQ(under.top.name.str(), m[2].str());
      EXPECT_NE(kind, 1) << "a landing path on a gas giant";
      ++walked;
    }
  }
  // Guards against a golden file whose lines match none of the patterns.
  EXPECT_GT(walked, 5);
}

// The README's places are taken from the listing and still lead where their
// number of parts says; the last, one part longer, into the Special level.
TEST_F(NearPaths, TheReadmePlacesComeFromTheListingAndLeadThere) {
  ASSERT_TRUE(start());
  std::ifstream file(std::string(QUORVANE_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << file.rdbuf();
  const std::string text = readme.str();
  // When the section is the last one, to is npos and substr stops at the end of the text. A
  // missing heading is caught before from is used to cut.
  const size_t from = text.find("## Places to start"), to = text.find("\n## ", from + 1);
  ASSERT_NE(from, std::string::npos);
  const std::string section = text.substr(from, to - from);
  const std::regex place(R"(\n- `([-0-9,#]+)`)");
  const std::string listing = golden();
  std::vector<std::string> paths;
  for (std::sregex_iterator i(section.begin(), section.end(), place), end; i != end; ++i)
    paths.push_back((*i)[1]);
  ASSERT_EQ(paths.size(), 5u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const auto parts = std::count(path.begin(), path.end(), '#') + 1;
    // A path into the Special level is not listed itself; without its last pair it must be the
    // path of a land line, where " on " follows it.
    if (parts < Special) EXPECT_NE(listing.find(path), std::string::npos);
    else EXPECT_NE(listing.find(path.substr(0, path.rfind('#')) + " on "), std::string::npos);
    EXPECT_TRUE(gotoPlace(path, gameLoop.craft, gameLoop.view));
    EXPECT_EQ(worldState.level, parts);
  }
  EXPECT_EQ(worldState.level, Special);
}
