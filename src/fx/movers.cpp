// Movers: launch, straight flight with an orange trail, the direction
// character and retirement when their lifetime runs out.
#include <cmath>
#include <numbers>

#include "platform/platform.h"
#include "base/rounding.h"
#include "fx/effects.h"
#include "noise/random.h"
#include "world/view_geometry.h"

namespace {
constexpr uint32_t trailColour = 0xFFFFC400u;
constexpr float trailLifetime = 0.667f;
constexpr uint32_t moverColour = 0xFFFF0000u;
constexpr int64_t drawLimit = viewRadius; // the outermost ring of the view shows no movers

// round(a) - round(b), false where it does not fit or the reals are not finite.
bool cellOffset(double a, double b, int64_t& offset) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  return !__builtin_sub_overflow(roundInt64(a), roundInt64(b), &offset);
}

int directionIndex(float heading) {
  // Headings lie in [0, 2pi); near 2pi rounds to 8 and wraps to 0. The
  // remainder is taken in 64 bits and kept non-negative for odd headings.
  int64_t eighths = int64_t(roundInt(static_cast<double>(heading) / (2 * std::numbers::pi) * 8));
  int64_t k = (eighths + 32) % 8;
  return static_cast<int>(k < 0 ? k + 8 : k);
}

void drawMover(const Mover& m, double craftX, double craftY) {
  int64_t dx = 0, dy = 0;
  if (!cellOffset(m.x, craftX, dx) || !cellOffset(m.y, craftY, dy)) return;
  if (dx <= -drawLimit || dx >= drawLimit || dy <= -drawLimit || dy >= drawLimit) return;
  drawText(viewMiddleX + 8 * dx, viewMiddleY + 8 * dy, directionChars[directionIndex(m.heading)], moverColour);
}
} // namespace

Mover::Mover(double x, double y, float heading, float speed, float lifetime, uint32_t id)
    : id(id), x(x), y(y), prevX(x), prevY(y), heading(heading), speed(speed),
      lifetime(lifetime) {}

Mover::Mover(double x, double y, float heading, float speed, float lifetime)
    : Mover(x, y, heading, speed, lifetime, randomWord()) {}

void launchMover(double x, double y, float heading, float speed, float lifetime) {
  effects.moverList.pushFront(std::make_unique<Mover>(x, y, heading, speed, lifetime));
}

void launchMover(double x, double y, float heading, float speed, float lifetime, uint32_t id) {
  effects.moverList.pushFront(std::make_unique<Mover>(x, y, heading, speed, lifetime, id));
}

void advanceMover(Mover& m, double dt) {
  m.prevX = m.x;
  m.prevY = m.y;
  m.x = m.x + std::cos(static_cast<double>(m.heading)) * m.speed * dt;
  m.y = m.y - std::sin(static_cast<double>(m.heading)) * m.speed * dt;
}

void updateMovers(double craftX, double craftY, double dt) {
  for (Mover* m = effects.moverList.first(); m != nullptr; m = effects.moverList.next()) {
    advanceMover(*m, dt);
    emitTrail(m->x, m->y, m->prevX, m->prevY, trailColour, trailLifetime);
    drawMover(*m, craftX, craftY);
    m->lifetime = static_cast<float>(m->lifetime - dt);
    if (m->lifetime <= 0) effects.moverList.remove(m); // destroyed here
  }
}
