// The transition blend, its masks and the main loop's per-frame fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "noise/noise.h"
#include "world/code_font.h"
#include "world/tables.h"
#include "world/transition.h"
#include "world/view.h"

namespace {

// Every cell of one grid shows `top` over `ground`, named so that the blend
// can be seen to drop names.
std::unique_ptr<ViewGrid> uniformGrid(const Glyph& top, const Glyph& ground, TileAnimator animator) {
  // Origin (9, 9), the solid flag, the animator and stale 0 are all values a blended grid must not
  // carry over, so a blend that copied them would show.
  auto grid = std::make_unique<ViewGrid>(9, 9);
  for (Tile& tile : grid->tiles) tile = Tile(top, ground, tileSolid, animator);
  grid->stale = 0;
  return grid;
}

// An animator that changes nothing. The blend tests need only a non-null pointer in the old grid,
// to see that the result drops it.
Tile keepTile(Tile generated, int32_t, int32_t) { return generated; }

// Top symbols take the first mask call of a cell, ground symbols the second.
int maskCalls = 0;
// Ignores the cell and goes by the parity of maskCalls, so a test must set the counter to 0 before
// it blends.
float alternatingMask(int, int) { return (maskCalls++ % 2 == 0) ? 0.0f : 1.0f; }

float nan() { return std::numeric_limits<float>::quiet_NaN(); }

} // namespace

// The radial value is the distance from the centre over that of a corner, 36 * sqrt(2) = 50.91:
// (3, 4) gives 5 / 50.91 = 0.0982. The inverse mask is 1 minus that.
TEST(TransitionMasks, CentreAndCornersAreExact) {
  struct Row {
    int dx, dy;
    float radial;
  } rows[] = {{0, 0, 0.0f},      {36, 36, 1.0f},  {-36, 36, 1.0f},        {36, -36, 1.0f},
              {-36, -36, 1.0f},  {36, 0, 0.70710677f}, {0, -18, 0.35355338f}, {3, 4, 0.09820928f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.dx) + "," + std::to_string(row.dy));
    EXPECT_FLOAT_EQ(radialMask(row.dx, row.dy), row.radial);
    EXPECT_FLOAT_EQ(inverseRadialMask(row.dx, row.dy), 1 - row.radial);
  }
  // The corners must reach 1 exactly: they switch even at progress 1.
  EXPECT_EQ(radialMask(36, -36), 1.0f);
  EXPECT_EQ(inverseRadialMask(-36, 36), 0.0f);
  EXPECT_EQ(inverseRadialMask(0, 0), 1.0f);
}

TEST(TransitionMasks, NoiseMaskReadsTableEightOverTheView) {
  seedPermutationTables(42, 8);
  std::set<float> values;
  for (int dx = -36; dx <= 36; ++dx) {
    for (int dy = -36; dy <= 36; ++dy) {
      float v = noiseMask(dx, dy);
      // Adding 36 turns offsets -36..36 into noise coordinates 0..72, which is why the noise is
      // asked for a 73 by 73 area.
      ASSERT_EQ(v, static_cast<float>(fractalNoise(dx + 36, dy + 36, 73, 73, 4, 8) / 255.0));
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      values.insert(v);
    }
  }
  EXPECT_GT(values.size(), 20u); // a pattern, not a constant
  float before = noiseMask(5, -7);
  buildPermutationTable(7, 8);
  float after = noiseMask(5, -7);
  buildPermutationTable(7, 7); // another table leaves it alone
  EXPECT_EQ(noiseMask(5, -7), after);
  // Going back to seed 42 must give the first value again, whatever tables were built in between.
  seedPermutationTables(42, 8);
  EXPECT_EQ(noiseMask(5, -7), before);
}

// Progress is the weight of the old grid: 1 shows the old colours, 0 the new ones. Values outside
// 0..1 are clamped and NaN acts as 0. With 0.25, a green of 200 over 100 gives 50 + 75 = 125.
TEST(TransitionBlend, ColoursCrossFadeAndRoundHalvesToEven) {
  auto oldGrid = uniformGrid(Glyph('o', 255, 1, 3, "rock"), Glyph('p', 10, 200, 0, "dust"), keepTile);
  auto newGrid = uniformGrid(Glyph('n', 0, 0, 0, "water"), Glyph('q', 20, 100, 255, "mud"), nullptr);
  struct Row {
    float progress;
    uint8_t top[3], ground[3];
  } rows[] = {
      {0.5f, {128, 0, 2}, {15, 150, 128}}, // 127.5 -> 128, 0.5 -> 0, 1.5 -> 2
      {1.0f, {255, 1, 3}, {10, 200, 0}},
      {7.0f, {255, 1, 3}, {10, 200, 0}}, // above 1 acts as 1
      {0.0f, {0, 0, 0}, {20, 100, 255}},
      {-2.2e-7f, {0, 0, 0}, {20, 100, 255}},
      {-3.0f, {0, 0, 0}, {20, 100, 255}},
      {nan(), {0, 0, 0}, {20, 100, 255}},
      {0.25f, {64, 0, 1}, {18, 125, 191}}, // 63.75, 0.25, 0.75; 17.5, 125, 191.25
      // 200 x 0.025f + 100 x (1 - 0.025f) is 102.5000000373, 103; in float it is 102.5, 102
      {0.025f, {6, 0, 0}, {20, 103, 249}},
  };
  // Starts with an origin and a generator of its own, so the checks below show that the blend
  // resets them. The grid is reused, so only the first row meets the original values.
  auto result = std::make_unique<ViewGrid>(3, 4, [](int32_t, int32_t) { return Tile(); });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.progress);
    blendViewGrids(*oldGrid, *newGrid, row.progress, radialMask, *result);
    // The first, centre and last of the 73 * 73 = 5329 cells; 2664 is 36 * 73 + 36. Both inputs
    // are uniform, so the mask cannot make the colours differ between them.
    for (int i : {0, 2664, 5328}) {
      const Tile& t = result->tiles[i];
      EXPECT_EQ(t.top.r, row.top[0]);
      EXPECT_EQ(t.top.g, row.top[1]);
      EXPECT_EQ(t.top.b, row.top[2]);
      EXPECT_EQ(t.ground.r, row.ground[0]);
      EXPECT_EQ(t.ground.g, row.ground[1]);
      EXPECT_EQ(t.ground.b, row.ground[2]);
      EXPECT_TRUE(t.top.name.empty());
      EXPECT_TRUE(t.ground.name.empty());
      EXPECT_EQ(t.flags, 0);
      EXPECT_EQ(t.animator, nullptr);
    }
    EXPECT_EQ(result->originX, 0);
    EXPECT_EQ(result->originY, 0);
    EXPECT_EQ(result->stale, 255);
    EXPECT_EQ(result->generator, nullptr);
  }
}

// The old symbol stays while the progress is above the cell's mask value.
TEST(TransitionBlend, SymbolsSwitchWhereTheMaskFallsBelowProgress) {
  // The colours are all equal, so only the symbols tell which grid a cell was taken from.
  auto oldGrid = uniformGrid(Glyph('o', 1, 1, 1, ""), Glyph('p', 1, 1, 1, ""), nullptr);
  auto newGrid = uniformGrid(Glyph('n', 1, 1, 1, ""), Glyph('q', 1, 1, 1, ""), nullptr);
  struct Row {
    TransitionMask mask;
    float progress;
    int dx, dy;
    char top;
  } rows[] = {
      {radialMask, 1.0f, 36, 36, 'n'},     // a corner's mask is exactly 1
      {radialMask, 1.0f, -36, 36, 'n'},    {radialMask, 1.0f, 35, 36, 'o'},
      {radialMask, 1.0f, 0, 0, 'o'},       {radialMask, 1e-6f, 0, 0, 'o'},
      {radialMask, 0.0f, 0, 0, 'n'},       {radialMask, 0.5f, 25, 25, 'n'}, // 0.694
      {radialMask, 0.5f, 17, 17, 'o'},     // 0.472
      {inverseRadialMask, 1.0f, 0, 0, 'n'}, // switches on the first blended frame
      {inverseRadialMask, 0.96f, 0, 0, 'n'}, {inverseRadialMask, 1e-6f, 36, -36, 'o'},
      {inverseRadialMask, -1.0f, 36, -36, 'n'}, {inverseRadialMask, 3.0f, 1, 0, 'o'}, // 0.98
  };
  auto result = std::make_unique<ViewGrid>();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.progress) + " at " + std::to_string(row.dx) + "," +
                 std::to_string(row.dy));
    // The comparison is strict and made after clamping: equal values take the new symbol. So a
    // corner switches at progress 1, and progress -1 acts as 0, which is not above the inverse
    // mask's 0 there. Progress 3 acts as 1, still above 0.98.
    blendViewGrids(*oldGrid, *newGrid, row.progress, row.mask, *result);
    EXPECT_EQ(result->tileAt(row.dx, row.dy).top.symbol, row.top);
    // These masks depend on the position alone, so top and ground of a cell switch together.
    EXPECT_EQ(result->tileAt(row.dx, row.dy).ground.symbol, row.top == 'o' ? 'p' : 'q');
  }
}

TEST(TransitionBlend, GroundSymbolTakesTheSecondMaskCall) {
  auto oldGrid = uniformGrid(Glyph('o', 0, 0, 0, ""), Glyph('p', 0, 0, 0, ""), nullptr);
  auto newGrid = uniformGrid(Glyph('n', 0, 0, 0, ""), Glyph('q', 0, 0, 0, ""), nullptr);
  maskCalls = 0;
  ViewGrid result = blendViewGrids(*oldGrid, *newGrid, 0.5f, alternatingMask);
  // Two calls for each of the 73 * 73 cells, no more: an extra or skipped call would shift the
  // parity for the cells after it.
  EXPECT_EQ(maskCalls, 2 * 5329);
  // Call 0 returns 0, and 0.5 is above it, so the top stays old; call 1 returns 1, so the ground
  // is already new. The last cell must show the same pair.
  EXPECT_EQ(result.tileAt(-36, -36).top.symbol, 'o');
  EXPECT_EQ(result.tileAt(-36, -36).ground.symbol, 'q');
  EXPECT_EQ(result.tileAt(36, 36).top.symbol, 'o');
  EXPECT_EQ(result.tileAt(36, 36).ground.symbol, 'q');
}

// The game's masks are kept between frames; a blend with them must equal
// one that asks the mask at every cell, also after the tables change.
TEST(TransitionBlend, KeptMasksBlendLikeMasksAskedEveryTime) {
  auto oldGrid = std::make_unique<ViewGrid>(), newGrid = std::make_unique<ViewGrid>();
  for (int i = 0; i < viewCells; ++i) {
    // Symbols and colours vary with the index, wrapping at 256, so a mask value applied to the
    // wrong cell can show up as a difference.
    oldGrid->tiles[i] = Tile(Glyph(uint8_t(i), uint8_t(i * 7), 3, 250, ""), Glyph(1, 9, uint8_t(i), 0, ""), 0, nullptr);
    newGrid->tiles[i] = Tile(Glyph(uint8_t(i + 1), 5, uint8_t(i * 3), 0, ""), Glyph(2, 0, 77, uint8_t(i * 5), ""), 0, nullptr);
  }
  struct Row {
    // The lambdas return the same values through a different function pointer, so the blend cannot
    // recognise them as the game's own masks.
    TransitionMask kept, asked;
  };
  const Row rows[] = {
      {noiseMask, [](int dx, int dy) { return noiseMask(dx, dy); }},
      {radialMask, [](int dx, int dy) { return radialMask(dx, dy); }},
      {inverseRadialMask, [](int dx, int dy) { return inverseRadialMask(dx, dy); }},
  };
  auto kept = std::make_unique<ViewGrid>(), asked = std::make_unique<ViewGrid>();
  for (const Row& row : rows)
    for (double seed : {42.0, 7.0, 42.0, 1e6})
      for (float progress : {0.96f, 0.52f, 0.04f}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " progress " << progress);
        // The seeds run 42, 7, 42, so a mask kept from an earlier seed must be replaced both on
        // leaving 42 and on coming back to it.
        seedPermutationTables(seed, 8);
        blendViewGrids(*oldGrid, *newGrid, progress, row.kept, *kept);
        blendViewGrids(*oldGrid, *newGrid, progress, row.asked, *asked);
        for (int i = 0; i < viewCells; ++i) {
          ASSERT_EQ(kept->tiles[i].top.symbol, asked->tiles[i].top.symbol) << i;
          ASSERT_EQ(kept->tiles[i].ground.symbol, asked->tiles[i].ground.symbol) << i;
          ASSERT_EQ(glyphColour(kept->tiles[i].top), glyphColour(asked->tiles[i].top)) << i;
        }
      }
}

namespace {
// A running main loop's view: previousGrid all 'A', the current grid all 'B'.
struct FadeFixture : ::testing::Test {
  std::unique_ptr<ViewGrid> current;
  // Carried from frame to frame: drawTransitionFrame updates it, and the tests read it back as the
  // progress just used.
  float fade = 0;

  void SetUp() override {
    useCodeFont();
    resetStaticTables();
    // levelBlend is shared by the whole program, so the mask is cleared here and again in TearDown
    // to keep one test's transition out of the next.
    levelBlend.transitionMask = nullptr;
    // The ground is left empty because codeAt can only read a cell that was drawn once.
    for (Tile& tile : levelBlend.previousGrid.tiles) tile = Tile(Glyph('A', 255, 255, 255, ""), Glyph(), 0, nullptr);
    current = uniformGrid(Glyph('B', 0, 0, 255, ""), Glyph(), nullptr);
  }
  void TearDown() override { levelBlend.transitionMask = nullptr; }

  // One frame; the centre cell's character as drawn.
  bool frame(bool changed, int* centre = nullptr) {
    // Without this the previous frame's pixels would mix with the new character and codeAt would
    // read a wrong code.
    clearPage();
    bool blended = drawTransitionFrame(fade, *current, changed);
    // The view's corner is at (224, 56) and cells are 8 pixels wide, so the centre is at 224 + 36
    // * 8 = 512 and 56 + 36 * 8 = 344.
    if (centre) *centre = codeAt(512, 344);
    return blended;
  }
};
} // namespace

// A change starts the fade at 0.96 and each further frame takes off 0.04, so the 25th frame is at
// about 0. The next call draws the plain view, returns false and clears both the mask and the
// fade.
TEST_F(FadeFixture, TwentyFiveBlendedFramesThenThePlainView) {
  levelBlend.transitionMask = radialMask;
  int centre = 0;
  ASSERT_TRUE(frame(true, &centre));
  EXPECT_EQ(fade, 0.96f);
  EXPECT_EQ(centre, 'A'); // the radial mask switches the centre last
  EXPECT_EQ(colourAt(512, 344), 0xFFF5F5FFu); // 255 * 0.96 = 244.8
  int blended = 1;
  while (frame(false, &centre)) {
    ++blended;
    // Stops the test if the fade never ends, instead of looping forever.
    ASSERT_LE(blended, 30);
  }
  EXPECT_EQ(blended, 25);
  EXPECT_EQ(centre, 'B');
  EXPECT_EQ(colourAt(512, 344), 0xFF0000FFu);
  EXPECT_EQ(levelBlend.transitionMask, nullptr);
  EXPECT_EQ(fade, 0.0f);
  EXPECT_FALSE(frame(false));
}

TEST_F(FadeFixture, LastBlendedFrameLooksLikeTheNewView) {
  levelBlend.transitionMask = inverseRadialMask;
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(frame(i == 0));
  int centre = 0;
  ASSERT_TRUE(frame(false, &centre));
  // Repeated float subtraction ends just below 0 rather than on it. The blend must treat that as
  // 0, or the colours would go slightly past the new ones.
  EXPECT_LT(fade, 0.0f);
  EXPECT_GT(fade, -1e-6f);
  // The top left cell, where the inverse mask is 0 and the old symbol therefore lasts longest.
  EXPECT_EQ(codeAt(224, 56), 'B');
  EXPECT_EQ(centre, 'B');
}

TEST_F(FadeFixture, ChangeDuringATransitionRestartsIt) {
  levelBlend.transitionMask = radialMask;
  // Ten frames bring the fade to about 0.6, so the 0.96 expected below can only come from a
  // restart.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame(i == 0));
  levelBlend.transitionMask = noiseMask;
  ASSERT_TRUE(frame(true));
  EXPECT_EQ(fade, 0.96f);
  int blended = 1;
  while (frame(false)) ++blended;
  EXPECT_EQ(blended, 25);
}

TEST_F(FadeFixture, ChangeWithoutMaskEndsARunningTransition) {
  levelBlend.transitionMask = radialMask;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame(i == 0));
  levelBlend.transitionMask = nullptr;
  int centre = 0;
  // The fade stood at about 0.8 here; a change with no mask drops it at once and draws the new
  // view unblended.
  EXPECT_FALSE(frame(true, &centre));
  EXPECT_EQ(centre, 'B');
  EXPECT_EQ(fade, 0.0f);
  // A mask set later without a change starts nothing.
  levelBlend.transitionMask = radialMask;
  EXPECT_FALSE(frame(false));
  // The unused mask is cleared as well, so it cannot start a fade at some later change.
  EXPECT_EQ(levelBlend.transitionMask, nullptr);
}
