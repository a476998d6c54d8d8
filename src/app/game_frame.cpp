// The game frame in its fixed order, with the drawing the entry routine does
// itself: the margin starfield, the craft and its markers, the edge arrows
// and the readouts.
#include "app/game_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "base/rounding.h"
#include "fx/effects.h"
#include "noise/noise.h"
#include "gen/star_system.h"
#include "nav/bookmark_store.h"
#include "nav/events.h"
#include "nav/location.h"
#include "nav/world_state.h"
#include "base/text_buffer.h"
#include "ui/console.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "world/transition.h"
#include "world/view.h"

namespace {
struct MarginStar {
  int x, y;
  uint32_t colour;
};
// Owned by the main thread, which draws every frame.
struct MarginStarfield {
  std::vector<MarginStar> stars;
  bool known = false; // found from the margin noise table as it is now
};
MarginStarfield margin;
} // namespace

// Columns and rows count from 1 and both ends are included. Stars are appended to the shared list,
// so a second call for the same columns would double them.
static void findMarginStars(int first, int last) {
  for (int r = 1; r <= textRows; ++r)
    for (int k = first; k <= last; ++k) {
      int v = fractalNoise(k, r, 512, 512, 2.0, marginNoise);
      // Cell (101, 1) lands at x 800, y 0. The multiplication copies the noise value into the
      // three colour bytes: 210 gives the opaque grey 0xFFD2D2D2.
      if (v > 200) margin.stars.push_back({8 * k - 8, 8 * r - 8, 0xFF000000u + uint32_t(v) * 0x010101u});
    }
}

// Drops the list and its flag together, so the next draw searches the noise table again. Call it
// whenever that table is rebuilt, or the old stars stay on the page.
void forgetMarginStarfield() {
  margin = MarginStarfield();
}

// Table 9 and the arguments never change after start-up, so the noise is
// evaluated once and the same stars are drawn in every frame.
void drawMarginStarfield() {
  if (!margin.known) {
    // Columns 1 to 28 start at x 0 to 216 and columns 101 to 128 at x 800 to 1016, the strips
    // either side of the view panel, which spans 216 to 808.
    findMarginStars(1, 28);
    findMarginStars(101, 128);
    margin.known = true;
  }
  for (const MarginStar& star : margin.stars) drawText(star.x, star.y, ".", star.colour);
}

void drawEdgeArrows(const Ship& craft) {
  const StarSystem& system = worldState.starSystem;
  // A negative sum counts as no bodies, and the loop stops after 33 whatever the counts say.
  int bodies = std::max(0, system.sunCount + system.planetCount);
  for (int i = 0; i < bodies && i < 33; ++i) {
    const Body& body = system.bodies[i];
    int32_t dx = roundInt(body.x - craft.x);
    int32_t dy = roundInt(body.y - craft.y);
    // Bodies inside the view square, its border included, get no arrow. The widening keeps abs
    // defined for the lowest 32-bit value.
    if (std::abs(int64_t(dx)) <= viewRadius && std::abs(int64_t(dy)) <= viewRadius) continue;
    char arrow;
    // The longer offset picks the side, and a tie goes to top or bottom. An offset of -900, 20
    // puts character 17 on the left edge.
    if (std::abs(int64_t(dx)) > std::abs(int64_t(dy))) {
      arrow = dx < 0 ? 17 : 16;
      dx = dx < 0 ? -viewRadius : viewRadius;
    } else {
      arrow = dy < 0 ? 30 : 31;
      dy = dy < 0 ? -viewRadius : viewRadius;
    }
    // The shorter offset can also lie beyond the view; it is cut too, which puts the arrow in a
    // corner.
    dx = std::clamp(dx, -viewRadius, viewRadius);
    dy = std::clamp(dy, -viewRadius, viewRadius);
    drawText(viewMiddleX + 8 * dx, viewMiddleY + 8 * dy, std::string(1, arrow), body.colour | 0xFF000000u);
  }
}

void drawCraftAndMarkers(const Ship& craft) {
  drawText(viewMiddleX, viewMiddleY, craft.symbol, 0xFF96FA96);
  int32_t a = roundInt(10 * std::cos(craft.heading));
  int32_t b = roundInt(10 * std::sin(craft.heading));
  // Rows grow downwards, so the sine is subtracted: a heading of a quarter turn puts the x 80
  // pixels above the craft.
  drawText(viewMiddleX + 8 * a, viewMiddleY - 8 * b, "x", 0xFF00FF00);
  if (craft.markerX > 0 && std::fabs(craft.markerX - craft.x) < viewRadius &&
      std::fabs(craft.markerY - craft.y) < viewRadius) {
    // Offsets are taken from the rounded craft cell, as the view grid's are, so the marker lines
    // up with the cells drawn.
    long long rx = roundInt(craft.x), ry = roundInt(craft.y);
    drawText(viewMiddleX + 8 * (craft.markerX - rx), viewMiddleY + 8 * (craft.markerY - ry), "X", 0xFFC800C8);
  }
}

// Tick 52,600,007 reads "Epoch 1002, Span 1, Unit 1, Beat 7".
void writeCalendar(TextBuffer& out, uint64_t ticks) {
  // The epoch fits: ticks / 50,000,000 is below 2^39.
  long long epoch = static_cast<long long>(ticks / 50000000 + 1001);
  int32_t span = static_cast<int32_t>(ticks / 2500000) % 20;
  int32_t unit = static_cast<int32_t>(ticks / 100000) % 25;
  long long beat = static_cast<long long>(ticks % 100000);
  appendText(out, "Epoch ");
  appendNumber(out, epoch);
  appendText(out, ", Span ");
  appendNumber(out, span);
  appendText(out, ", Unit ");
  appendNumber(out, unit);
  appendText(out, ", Beat ");
  appendNumber(out, beat);
}

static void drawReadouts(const GameLoop& loop) {
  moveCursor(1, 1);
  setTextColour(interfaceColour(ReadoutText));
  printText("FPS: ", false);
  printNumber(framesPerSecond(loop.counter), true);
  drawPanel(216, 48, 808, 640, interfaceColour(ViewPanel), "");
  drawPanel(216, 8, 808, 40, interfaceColour(InformationPanel), "Information");
  int32_t rx = roundInt(loop.craft.x), ry = roundInt(loop.craft.y);
  TextBuffer coords;
  appendText(coords, "Coords: ");
  appendNumber(coords, rx);
  appendText(coords, " - ");
  appendNumber(coords, ry);
  drawText(232, 16, coords.view());
  TextBuffer time;
  appendText(time, "Time: ");
  writeCalendar(time, clockTicks());
  drawText(232, 24, time.view());
  drawText(232, 32, "Credits: 0");
  drawPanel(216, 648, 808, 736, interfaceColour(MessagesPanel), "Messages");
  drawMessages(224, 656, 10);
}

// Absent ring, mover and trail requests are skipped. An event record can only open the console,
// not close it.
void carryOutNavEvents(const NavEvents& events) {
  for (std::string_view line : events.messages) addMessage(std::string(line));
  for (const std::string& why : events.bookmarkFailures) addMessage("Bookmark not saved: " + why);
  if (events.openConsole) console.open = true;
  if (events.ping) addMessage(pingAnswer());
  if (const auto& r = events.ring) emitRing(r->x, r->y, r->colour, r->count, r->lifetime);
  if (const auto& m = events.mover)
    launchMover(m->x, m->y, m->heading, m->speed, m->lifetime, m->id);
  if (const auto& t = events.trail) emitTrail(t->x1, t->y1, t->x2, t->y2, t->colour, t->lifetime);
}

void drawGameFrame(GameLoop& loop, FrameInput& input) {
  Ship& craft = loop.craft;
  const double dt = loop.counter.dt;
  if (!console.open) {
    NavEvents events;
    navigationStep(craft, loop.view, dt, input, events);
    // runFrame hands this same input to consoleStep later in the frame, so a key left here would
    // be typed into the line.
    if (events.openConsole) input.key.clear(); // the typed "t" opened it
    carryOutNavEvents(events);
    const int entry = events.bookmarkRequest;
    // Jumping before the grid is refreshed lets this frame already show the new place. Any request
    // outside 1 to 9 is ignored.
    if (entry >= 1 && entry <= 9) gotoLocation(bookmarks.entries[size_t(entry)], craft, loop.view);
  }
  NavEvents stored; // the stores' messages come when their files are written
  stored.bookmarkFailures = finishedBookmarkStores();
  carryOutNavEvents(stored);
  drawMarginStarfield();
  // The grid is centred before moveShip runs, so the readouts, drawn afterwards, can be a cell
  // ahead of it.
  refreshViewGrid(loop.view, roundInt(craft.x), roundInt(craft.y), viewRadius, viewRadius);
  drawTransitionFrame(loop.fade, loop.view, worldState.changed != 0);
  updateParticles(roundInt(craft.x), roundInt(craft.y), viewRadius, viewRadius, dt);
  updateMovers(craft.x, craft.y, dt);
  NavEvents motion;
  moveShip(craft, dt, motion);
  carryOutNavEvents(motion);
  drawCraftAndMarkers(craft);
  if (worldState.level == SolarSystem) drawEdgeArrows(craft);
  // Cleared only after drawTransitionFrame has read it. A change consoleStep makes after this
  // frame's drawing stays set for the next one.
  worldState.changed = 0;
  drawReadouts(loop);
}
