#include <gtest/gtest.h>

#include <cstdio>

#include "base/contrast.h"
#include "support/colour_hue.h"

namespace {

std::string hex(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(colour));
  return text;
}

constexpr uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;

} // namespace

TEST(Contrast, RatiosOfKnownPairs) {
  struct Row {
    uint32_t a, b;
    double ratio;
  };
  const Row rows[] = {
      {black, white, 21.0},          {white, black, 21.0},         {0xFF777777u, 0xFF777777u, 1.0},
      {0xFF0000FFu, black, 2.444},   {0xFFFF0000u, black, 5.252},  {0xFF808080u, black, 5.317},
      {0xFF000080u, black, 1.308},   {0xFF767676u, white, 4.542},  // the lightest grey for text on white
      {0x00FFFFFFu, 0xFF000000u, 21.0}, // alpha plays no part
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(hex(row.a) + " on " + hex(row.b));
    EXPECT_NEAR(contrastRatio(row.a, row.b), row.ratio, 0.005);
  }
}

// The raised colour reaches the ratio with the colour's own hue, by the least
// change: it overshoots by little, and a colour that reached it already stays.
TEST(Contrast, RaisedColourKeepsItsHueAndOvershootsByLittle) {
  const uint32_t colours[] = {0xFF004000u, 0xFF643200u, 0xFF606000u, 0xFF000080u, 0xFF402040u,
                              0xFF0000FFu, 0xFF400018u, 0xFF002030u, 0xFF181818u, 0xFF000000u,
                              0xFFFFFF00u, 0xFFC0E0FFu, 0xFF7F3F1Fu, 0x80102030u};
  const uint32_t backgrounds[] = {black, white, 0xFF202040u, 0xFFE0E0C0u};
  for (uint32_t background : backgrounds)
    for (uint32_t colour : colours)
      for (double ratio : {3.0, 4.5, 7.0}) {
        SCOPED_TRACE(hex(colour) + " on " + hex(background) + " to " + std::to_string(ratio));
        const uint32_t raised = raiseContrast(colour, background, ratio);
        const double before = contrastRatio(colour, background);
        EXPECT_EQ(raised >> 24, colour >> 24) << "alpha kept";
        if (before >= ratio) {
          EXPECT_EQ(raised, colour);
          continue;
        }
        const double after = contrastRatio(raised, background);
        EXPECT_GE(after, ratio) << hex(raised);
        EXPECT_LT(after, ratio + 0.3) << hex(raised);
        // Black has no hue: it can only be raised to a grey.
        if (colour << 8 != 0) EXPECT_TRUE(sameHue(raised, colour)) << hex(raised);
        else EXPECT_TRUE(sameHue(raised, 0xFF808080u)) << hex(raised);
      }
}

// Raising over a dark background keeps the saturation as long as a channel
// can still grow: only then is the colour mixed toward white.
TEST(Contrast, DarkColoursAreScaledBeforeTheyArePaled) {
  struct Row {
    uint32_t colour, raised;
  };
  const Row rows[] = {
      {0xFF004000u, 0xFF008800u}, // green scaled up alone
      {0xFF0000FFu, 0xFF5E5EFFu}, // blue at full strength: mixed toward white
      {0xFF000080u, 0xFF5E5EFFu}, // the same hue and end, from a darker start
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(hex(row.colour));
    EXPECT_EQ(raiseContrast(row.colour, black, 4.5), row.raised);
  }
}

// Where no colour of the hue reaches the ratio, the far end comes back.
TEST(Contrast, UnreachableRatioGivesTheFarEnd) {
  EXPECT_EQ(raiseContrast(0xFF0000FFu, black, 25.0), white);
  EXPECT_EQ(raiseContrast(0xFF3060FFu, white, 25.0), black);
  EXPECT_EQ(raiseContrast(0xFF808080u, 0xFF808080u, 21.0), black);
}
