// The game's peak resident memory after the heaviest places it can go: the
// orbit of the widest gas giant (the largest planet map) and a landing area.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "nav/nav_fixture.h"
#include "x11/screen_reading.h"
#include "x11/xvfb.h"

namespace {

bool widestGasGiant(const Body& b) { return b.kind == GasGiant && b.width == 65536; }

// VmHWM of a running process: the most it has held resident, in KiB; -1 if unknown.
long peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

} // namespace

TEST(Memory, PeakResidentSizeStaysUnder64MiB) {
  navtest::freshWorld();
  const auto giant = navtest::findPlanet(widestGasGiant);
  const auto rocky = navtest::smallPlanet();
  ASSERT_TRUE(giant) << "no 65,536-wide gas giant near the start";
  ASSERT_TRUE(rocky) << "no small solid planet near the start";
  std::string error;
  ASSERT_TRUE(loadGameFont(error)) << error; // the glyphs to read the window with

  XvfbServer server;
  REQUIRE_XVFB(server);
  GameProcess game(server.display());
  ASSERT_TRUE(gameWindowShown(game));
  ASSERT_TRUE(writeBookmarks(game, {giant->path() + "#-1,-1", rocky->path() + "#-1,-1#100,100#64,64"}));
  ASSERT_TRUE(game.passTitle());
  sleepSeconds(1.0);
  struct Trip {
    const char* key;
    int craft;
    const char* coords;
  };
  for (Trip trip : {Trip{"1", 234, "Coords: 512 - 512"}, Trip{"2", '@', "Coords: 64 - 64"}}) {
    SCOPED_TRACE(trip.coords);
    ASSERT_TRUE(game.keyDown(trip.key));
    sleepSeconds(0.2);
    ASSERT_TRUE(game.keyUp(trip.key));
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 50 && readText(pixels, 232, 16, 20) != trip.coords; ++i) {
      sleepSeconds(0.1);
      pixels = game.capture();
    }
    EXPECT_EQ(readText(pixels, 232, 16, 20), trip.coords);
    EXPECT_TRUE(showsCraft(pixels, trip.craft));
    ASSERT_TRUE(game.running()) << game.standardError();
  }
  long peak = peakResidentKiB(game.pid());
  ASSERT_GT(peak, 0);
  RecordProperty("peak_resident_kib", std::to_string(peak));
  std::printf("peak resident memory: %ld KiB\n", peak);
  EXPECT_LT(peak, 64 * 1024);
  ASSERT_TRUE(game.sendKey("Escape"));
  EXPECT_EQ(game.waitExit(10), 0) << game.standardError();
}
