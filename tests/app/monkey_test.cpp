// The whole game for a hundred thousand frames, driven by a seeded monkey of
// held keys and typed text, with forced trips through every level, bookmarks,
// building and screenshots; the state is checked after every frame.
//   QUORVANE_MONKEY_SEED=n    replays a run (the seed is printed on failure)
//   QUORVANE_MONKEY_FRAMES=n  overrides the frame count
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/platform.h"
#include "base/rounding.h"
#include "app/play_directory.h"
#include "fx/effects.h"
#include "nav/location.h"
#include "nav/nav_fixture.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "ui/console.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Sanitized builds run about twice as slowly and unoptimised ones far more;
// they check fewer frames.
#if defined(__OPTIMIZE__)
constexpr bool optimised = true;
#else
constexpr bool optimised = false;
#endif
constexpr long defaultFrames = !optimised ? 20000 : sanitized ? 60000 : 100000;
constexpr uint64_t defaultSeed = 0x5eed0f4a11ceULL;
constexpr long warmUpFrame = 20000;
constexpr double memoryGrowthLimit = 64.0 * 1024 * 1024;

// The bounds follow from the emitters at a fixed 16 ms frame. A particle of
// lifetime L is updated for at most L / 16 ms + 2 frames. Per frame at most
// one K ring (9 particles, 1 s), one exhaust trail and one trail per mover
// (each at most trailLimit particles; 1 s and 0.667 s). One mover per 0.5 s
// of the action timer, each living 5 s of dt, and dt is 0 for the first
// second, so at most (5 + 1) / 0.5 + 2 movers.
constexpr double frameSeconds = 0.016;
constexpr long framesAlive(double lifetime) { return long(lifetime / frameSeconds) + 2; }
constexpr size_t moverBound = size_t((5.0 + 1.0) / 0.5) + 2;
constexpr size_t particleBound =
    size_t(framesAlive(1.0) * (9 + trailLimit) + framesAlive(0.667) * trailLimit * moverBound);

static_assert(sizeof(ViewGrid::tiles) / sizeof(Tile) == 73 * 73, "the view is 73 x 73 cells");

long environmentNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 0);
  return (end && *end == 0 && value > 0) ? long(value) : fallback;
}

double residentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double peakResidentBytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  double peak = 0;
  if (!f) return peak;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lf kB", &peak) == 1) peak *= 1024;
  std::fclose(f);
  return peak;
}

constexpr int heldKeys[] = {
    KeyW,  KeyS,  KeyA,  KeyD,  KeySpace, KeyUp,    KeyDown,   KeyLeft,      KeyRight,
    KeyLeftShift, KeyRightShift, KeyCtrl, KeyX,     KeyK,      KeyM,         KeyB,
    KeyN,  Key1,  Key2,  Key3,  Key4,     Key5,     Key6,      Key7,         Key8,
    Key9,  KeyT,  KeyEnter,     KeyBackspace,
};

// The places the forced trips go to, found by scanning the real universe.
struct Targets {
  std::string system;  // inter-stellar cell of a star system
  std::string planet;  // that system and the cell of a rocky planet in it
  int32_t width = 0, height = 0; // the planet's map
  std::string orbitCentre() const { return planet + "#-1,-1"; }
  std::string mapCell(int32_t x, int32_t y) const {
    return orbitCentre() + "#" + navtest::cellText(x, y);
  }
  std::string surface(int32_t x, int32_t y) const {
    return mapCell(width / 2, height / 2) + "#" + navtest::cellText(x, y);
  }
};

class Monkey : public playtest::PlayDirectory {
 protected:
  // --- run state
  std::mt19937_64 rng_;
  uint64_t seed_ = 0;
  long frames_ = 0, total_ = 0;
  bool failed_ = false;
  Targets targets_;
  // --- what the run saw
  std::set<int> levels_;
  size_t maxParticles_ = 0, maxMovers_ = 0;
  double memoryAtWarmUp_ = 0;
  int areaWalks_ = 0, cycles_ = 0, missed_ = 0;
  std::vector<std::string> misses_;

  bool stopped() const { return failed_ || frames_ >= total_; }

  void fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    ADD_FAILURE() << what << " (seed " << seed_ << ", frame " << frames_
                  << "; replay with QUORVANE_MONKEY_SEED=" << seed_ << ")";
  }

  // A forced step that did not arrive where it should: recorded, not fatal
  // by itself, since the monkey may have left the game in a state the
  // script did not foresee; the coverage assertion at the end decides.
  void miss(const std::string& step) {
    if (stopped()) return;
    ++missed_;
    if (misses_.size() < 8)
      misses_.push_back(step + " at frame " + std::to_string(frames_) + " (console " +
                        std::to_string(console.open) + ", help " +
                        std::to_string(gameLoop.helpShown) + ", build mode " +
                        std::to_string(navigation.buildMode) + ")");
  }
  void expectLevel(int level, const char* step) {
    if (worldState.level != level)
      miss(std::string(step) + ": level " + std::to_string(worldState.level) + ", wanted " +
           std::to_string(level));
  }

  // The view was refreshed around the craft's cell before the craft moved
  // by speed x dt; undo that move to find the cell of the refresh.
  bool viewFollowsCraft() const {
    const Ship& s = gameLoop.craft;
    const ViewGrid& v = gameLoop.view;
    double x = s.x, y = s.y;
    if (s.speed != 0) {
      double direction = s.strafeDirection != 0 ? headingTable[s.strafeDirection & 15] : s.heading;
      const double a = static_cast<float>(direction);
      const double dt = gameLoop.counter.dt;
      x -= std::cos(a) * s.speed * dt;
      y += std::sin(a) * s.speed * dt;
    }
    // Undoing the move may land an ulp off; near a half either cell will do.
    auto near = [](double p, int32_t origin) {
      const double e = 1e-12 * std::max(1.0, std::fabs(p));
      return roundInt(p - e) == origin || roundInt(p + e) == origin;
    };
    return near(x, v.originX) && near(y, v.originY);
  }

  void frame() {
    if (stopped()) return;
    const bool helpFrame = gameLoop.helpShown;
    const bool consoleFrame = console.open;
    if (!playtest::PlayDirectory::frame()) return fail("the game ended");
    ++frames_;
    const Ship& s = gameLoop.craft;
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.speed) ||
        !std::isfinite(s.heading) || s.speed < 0)
      return fail("craft state not finite: x " + std::to_string(s.x) + " y " +
                  std::to_string(s.y) + " speed " + std::to_string(s.speed));
    // A console command runs after the refresh and may move the craft.
    const bool consoleRan = consoleFrame && !console.open;
    if (!helpFrame && !consoleRan && !viewFollowsCraft())
      return fail("view origin " + std::to_string(gameLoop.view.originX) + "," +
                  std::to_string(gameLoop.view.originY) + " is not the craft's cell " +
                  std::to_string(s.x) + "," + std::to_string(s.y));
    const double dt = gameLoop.counter.dt;
    if (frames_ > 150 && std::fabs(dt - frameSeconds) > 1e-6)
      return fail("dt drifted to " + std::to_string(dt));
    maxParticles_ = std::max(maxParticles_, particleCount());
    maxMovers_ = std::max(maxMovers_, moverCount());
    if (particleCount() > particleBound)
      return fail(std::to_string(particleCount()) + " particles, above the bound");
    if (moverCount() > moverBound)
      return fail(std::to_string(moverCount()) + " movers, above the bound");
    if (worldState.level < GalaxyMap || worldState.level > Special)
      return fail("level " + std::to_string(worldState.level));
    levels_.insert(worldState.level);
    if (frames_ == std::min(warmUpFrame, total_ / 5)) memoryAtWarmUp_ = residentBytes();
  }

  // --- held keys
  void hold(std::initializer_list<int> keys, int frames) {
    for (int i = 0; i < frames && !stopped(); ++i) {
      releaseAllKeys();
      for (int k : keys) setKeyHeld(k, true);
      frame();
    }
    releaseAllKeys();
  }
  void idle(int frames) { hold({}, frames); }
  bool holdUntil(std::initializer_list<int> keys, const std::function<bool()>& done,
                 int maxFrames) {
    for (int i = 0; i < maxFrames && !stopped() && !done(); ++i) {
      releaseAllKeys();
      for (int k : keys) setKeyHeld(k, true);
      frame();
    }
    releaseAllKeys();
    return done();
  }
  // One press once the action timer is surely ready, then the transition.
  void press(std::initializer_list<int> keys) {
    settle();
    hold(keys, 1);
    idle(30);
  }
  void type(const std::string& text) {
    for (char c : text) postKey(std::string(1, c));
  }

  // --- back to a state the forced trips can start from
  void settle() {
    releaseAllKeys();
    if (gameLoop.helpShown) {
      postKey(" ");
      frame();
    }
    if (console.open) hold({KeyEnter}, 1);
    holdUntil({}, [] { return platform.keyBuffer.empty(); }, 400);
    idle(35);
  }

  void consoleGoto(const std::string& path) {
    settle();
    holdUntil({KeyT}, [] { return console.open; }, 60);
    holdUntil({KeyBackspace}, [] { return console.line.empty(); }, 3000);
    type("/goto " + path);
    holdUntil({}, [] { return platform.keyBuffer.empty(); }, 400);
    idle(1);
    hold({KeyEnter}, 1);
    idle(30);
  }

  // The bookmark keys are ignored in build mode, which a goto keeps.
  void leaveBuildMode() {
    if (!navigation.buildMode) return;
    if (worldState.level != Surface) consoleGoto(targets_.surface(64, 64));
    press({KeyB});
  }

  // --- forced trips
  void descend() {
    consoleGoto(targets_.system);
    expectLevel(Interstellar, "goto system cell");
    press({KeySpace});
    expectLevel(SolarSystem, "Space into the system");
    consoleGoto(targets_.planet);
    press({KeySpace});
    expectLevel(Orbit, "Space into orbit");
    consoleGoto(targets_.orbitCentre());
    press({KeySpace});
    expectLevel(Planet, "Space onto the planet map");
    press({KeySpace});
    expectLevel(Surface, "Space onto a landing area");
    press({KeyCtrl, Key3});
    for (int level : {Planet, Orbit, SolarSystem, Interstellar, GalaxyMap}) {
      press({KeyCtrl, KeyX});
      expectLevel(level, "Ctrl+X up");
    }
    press({KeySpace});
    expectLevel(Interstellar, "Space from the galaxy map");
  }

  void build() {
    consoleGoto(targets_.surface(64, 64));
    expectLevel(Surface, "goto landing area");
    if (!navigation.buildMode) press({KeyB});
    const int arrows[] = {KeyUp, KeyRight, KeyDown, KeyLeft, KeyUp, KeyRight};
    for (int d = 1; d <= 6; ++d) {
      hold({arrows[d - 1]}, 1);
      press({Key1 + d - 1});
    }
    press({KeyN, KeyB});
    leaveBuildMode();
    consoleGoto(targets_.surface(125, 64));
    const int32_t area = worldState.surface.x;
    if (holdUntil({KeyRight}, [area] { return worldState.surface.x != area; }, 400)) ++areaWalks_;
  }

  void edges() {
    consoleGoto(targets_.planet);
    hold({KeyRight}, 2);
    holdUntil({KeyW}, [] { return worldState.level != SolarSystem; }, 2000);
    expectLevel(Interstellar, "out of the system's edge");
    consoleGoto(targets_.orbitCentre());
    hold({KeyRight}, 2);
    holdUntil({KeyW}, [] { return worldState.level != Orbit; }, 2000);
    expectLevel(SolarSystem, "out of orbit's edge");
    consoleGoto("8388600,4194292");
    hold({KeyRight}, 2);
    bool wrapped = holdUntil({KeyW}, [] { return gameLoop.craft.x < 1000; }, 600);
    if (!wrapped) miss("wrap around inter-stellar space");
    consoleGoto(targets_.mapCell(targets_.width - 3, targets_.height / 2));
    wrapped = holdUntil({KeyRight}, [] { return gameLoop.craft.x < 100; }, 200);
    if (!wrapped) miss("wrap around the planet map");
  }

  void bookmarksAndSpecial() {
    leaveBuildMode();
    consoleGoto(targets_.system);
    press({KeyCtrl, Key1});
    consoleGoto(targets_.planet);
    press({KeyCtrl, Key2});
    consoleGoto(targets_.surface(64, 64));
    press({KeyCtrl, Key3});
    consoleGoto(targets_.mapCell(10, 10));
    press({KeyCtrl, Key4});
    consoleGoto(targets_.surface(64, 64) + "#1,1");
    expectLevel(Special, "six-part goto");
    const std::pair<int, int> recalls[] = {
        {Key2, SolarSystem}, {Key1, Interstellar}, {Key4, Planet}, {Key3, Surface}};
    for (auto [key, level] : recalls) {
      press({key});
      expectLevel(level, "bookmark recall");
    }
  }

  void screenshots() {
    settle();
    postKey(extendedKey(KeyF10));
    idle(2);
    postKey(extendedKey(KeyF1));
    idle(2);
    postKey(extendedKey(KeyF10)); // saved and closes the help too
    idle(2);
  }

  // --- the monkey itself
  std::string randomNumber() {
    switch (rng_() % 6) {
      case 0: return std::to_string(int64_t(rng_() % 1300));
      case 1: return std::to_string(int32_t(uint32_t(rng_())));
      case 2: return "-1";
      case 3: return "99999999999999999999999";
      case 4: return "";
      default: return std::to_string(4194292 + int64_t(rng_() % 80));
    }
  }
  std::string randomPath() {
    std::string path = rng_() % 2 ? targets_.planet + "#" : "";
    int parts = int(rng_() % 8);
    for (int i = 0; i < parts; ++i) path += randomNumber() + "," + randomNumber() + "#";
    return rng_() % 4 ? path : "#" + path + "x#";
  }
  void typeSomething() {
    switch (rng_() % 10) {
      case 0: type("/goto " + randomPath()); break;
      case 1: type(rng_() % 2 ? "/ping" : "/info"); break;
      case 2: postKey(extendedKey(rng_() % 8 ? KeyF1 : KeyF10)); break;
      case 3: type("\b\b\t"); break;
      default:
        for (int n = 1 + int(rng_() % 10); n > 0; --n)
          postKey(std::string(1, char(32 + rng_() % 95)));
    }
  }
  void randomPhase(long frames) {
    const long end = frames_ + frames;
    while (frames_ < end && !stopped()) {
      int count = 1 + int(rng_() % 3);
      std::vector<int> keys;
      for (int i = 0; i < count; ++i) keys.push_back(heldKeys[rng_() % std::size(heldKeys)]);
      const bool longHold = rng_() % 4 == 0; // drawn apart: operand order is unspecified
      int length = 1 + int(rng_() % (longHold ? 200 : 20));
      if (rng_() % 8 == 0) typeSomething();
      for (int i = 0; i < length && frames_ < end && !stopped(); ++i) {
        releaseAllKeys();
        for (int k : keys) setKeyHeld(k, true);
        frame();
      }
    }
    releaseAllKeys();
  }

  bool findTargets() {
    const auto rocky = navtest::findPlanet([](const Body& b) { return b.kind == RockyPlanet; });
    if (!rocky) return false;
    targets_.system = navtest::cellText(rocky->sx, rocky->sy);
    targets_.planet = rocky->path();
    targets_.width = rocky->body.width;
    targets_.height = rocky->body.height;
    return true;
  }
};

// A clipboard shortcut must fail at once instead of waiting for an X server.
struct WithoutDisplay {
  std::string saved;
  bool had = false;
  WithoutDisplay() {
    if (const char* d = std::getenv("DISPLAY")) saved = d, had = true;
    unsetenv("DISPLAY");
  }
  ~WithoutDisplay() {
    if (had) setenv("DISPLAY", saved.c_str(), 1);
  }
};

// Labels: slow
TEST_F(Monkey, PlaysEveryLevelWithinBounds) {
  WithoutDisplay noDisplay;
  seed_ = uint64_t(environmentNumber("QUORVANE_MONKEY_SEED", long(defaultSeed)));
  total_ = environmentNumber("QUORVANE_MONKEY_FRAMES", defaultFrames);
  SCOPED_TRACE("monkey seed " + std::to_string(seed_));
  rng_.seed(seed_);

  // The scan uses the game's own generators, so it runs in a game of its
  // own; the monkey's game starts afresh.
  ASSERT_TRUE(start());
  ASSERT_TRUE(findTargets()) << "no rocky planet near the start";
  endGame();
  ASSERT_TRUE(start());

  const auto began = std::chrono::steady_clock::now();
  const std::function<void()> trips[] = {[this] { descend(); }, [this] { build(); },
                                         [this] { edges(); },
                                         [this] { bookmarksAndSpecial(); },
                                         [this] { screenshots(); }};
  while (!stopped()) {
    for (const auto& trip : trips) {
      trip();
      randomPhase(200 + long(rng_() % 1500));
    }
    if (!stopped()) ++cycles_;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const double memoryAtEnd = residentBytes();
  ASSERT_FALSE(failed_);

  size_t shots = 0;
  for (const auto& entry : playtest::fs::directory_iterator("shots"))
    shots += entry.is_regular_file();
  std::printf("monkey: seed %llu, %ld frames in %.1f s, %d trip cycles, levels",
              (unsigned long long)seed_, frames_, seconds, cycles_);
  for (int level : levels_) std::printf(" %d", level);
  std::printf("; at most %zu particles (bound %zu), %zu movers (bound %zu); resident %.1f MB "
              "after warm-up, %.1f MB at the end, peak %.1f MB; %zu screenshots, %d area walks, "
              "%d forced steps missed\n",
              maxParticles_, particleBound, maxMovers_, moverBound, memoryAtWarmUp_ / 1048576,
              memoryAtEnd / 1048576, peakResidentBytes() / 1048576, shots, areaWalks_, missed_);
  for (const std::string& miss : misses_) std::printf("  missed: %s\n", miss.c_str());

  EXPECT_EQ(frames_, total_);
  if (cycles_ == 0) {
    ASSERT_NE(total_, defaultFrames) << "the default run must finish a round of forced trips";
    GTEST_SKIP() << "too few frames for one round of the forced trips";
  }
  for (int level = GalaxyMap; level <= Special; ++level)
    EXPECT_TRUE(levels_.count(level)) << "level " << level << " never visited";
  EXPECT_GT(shots, 0u);
  EXPECT_GT(areaWalks_, 0);
  EXPECT_FALSE(playtest::readFile("data/bookmarks.ini").empty());
  // Freed memory may stay resident under the address sanitizer's quarantine.
  if (!sanitized) {
    EXPECT_LT(memoryAtEnd - memoryAtWarmUp_, memoryGrowthLimit);
  }
}

} // namespace
