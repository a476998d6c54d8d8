// The particle list, the trail and ring emitters, and the per-frame motion,
// fading, expiry and drawing of particles.
#include <cmath>
#include <numbers>

#include "platform/platform.h"
#include "base/rounding.h"
#include "fx/effects.h"
#include "world/tile.h"

Effects effects;

namespace {
constexpr uint8_t particleSymbol = 249;
constexpr uint32_t trailDefault = 0xFF8000FFu; // purple
constexpr uint32_t ringDefault = 0xFFFFFF00u;  // yellow
constexpr float ringSpeed = 2.0f;

void emit(double x, double y, uint32_t colour, float lifetime, float speed, float heading) {
  effects.particleList.pushFront(std::make_unique<Particle>(roundInt(x), roundInt(y), colour,
                                                    programClock(), lifetime, particleSymbol,
                                                    speed, heading));
}

// Particles land on whole cells at distances 1..n from the first point.
void emitLine(double x1, double y1, double x2, double y2, uint32_t colour, float lifetime) {
  int32_t n = roundInt(std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)));
  float angle = static_cast<float>(std::atan2(y1 - y2, x2 - x1));
  double c = std::cos(static_cast<double>(angle));
  double s = std::sin(static_cast<double>(angle));
  for (float k = 1; k <= static_cast<float>(n); k += 1) {
    double along = static_cast<double>(roundInt64(k * c));
    double up = static_cast<double>(roundInt64(k * s));
    emit(x1 + along, y1 - up, colour, lifetime, 0, 0);
  }
}
} // namespace

Particle::Particle(int32_t x, int32_t y, uint32_t colour, double birthTime, float lifetime,
                   uint8_t symbol, float speed, float heading)
    : x(x), y(y), r(uint8_t(colour >> 16)), g(uint8_t(colour >> 8)), b(uint8_t(colour)),
      symbol(symbol), heading(heading), speed(speed), lifetime(lifetime),
      birthTime(birthTime) {}

void emitTrail(double x1, double y1, double x2, double y2, uint32_t colour, float lifetime) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return;
  // One trail particle per cell crossed: a wrap across the level or a jump
  // would ask for millions, and none of them would be in view.
  double dx = x1 - x2, dy = y1 - y2;
  if (std::fabs(dx) > trailLimit || std::fabs(dy) > trailLimit ||
      std::sqrt(dx * dx + dy * dy) > trailLimit)
    return;
  if (colour == 0) colour = trailDefault;
  // Both points are finite and near each other, so the differences of the
  // rounded coordinates are small even where the coordinates saturate.
  int64_t ax = roundInt64(x1) - roundInt64(x2);
  int64_t ay = roundInt64(y1) - roundInt64(y2);
  ax = ax < 0 ? -ax : ax;
  ay = ay < 0 ? -ay : ay;
  if (ax == 1 || ay == 1) {
    emit(x2, y2, colour, lifetime, 0, 0);
  } else if (ax > 1 || ay > 1) {
    emitLine(x1, y1, x2, y2, colour, lifetime);
  }
}

void emitRing(double x, double y, uint32_t colour, int count, float lifetime) {
  if (count <= 0) return;
  if (colour == 0) colour = ringDefault;
  const float fullTurn = static_cast<float>(2 * std::numbers::pi);
  const float step = static_cast<float>(2 * std::numbers::pi / count);
  for (float a = 0; a <= fullTurn;) {
    emit(x, y, colour, lifetime, ringSpeed, a);
    float next = a + step;
    if (!(next > a)) break; // a step too small to advance the sum
    a = next;
  }
}

namespace {
// Moves a particle and draws it if it lies in the view square.
void stepParticle(Particle& p, float remaining, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                  double dt) {
  // The floor is the real 0.001: a speed of 0.001f lies just above it.
  if (std::fabs(static_cast<double>(p.speed)) > 0.001) {
    p.x = p.x + std::cos(static_cast<double>(p.heading)) * p.speed * dt;
    p.y = p.y - std::sin(static_cast<double>(p.heading)) * p.speed * dt;
  }
  double left = double(cx) - rx, right = double(cx) + rx;
  double top = double(cy) - ry, bottom = double(cy) + ry;
  if (!(left <= p.x && p.x <= right && top <= p.y && p.y <= bottom)) return;
  // The weight is single precision; the products are not, and a float
  // product can land on a half that the exact one lies beyond.
  const float weight = remaining / p.lifetime;
  const double fade = weight;
  Glyph glyph(p.symbol, roundLowByte(p.r * fade), roundLowByte(p.g * fade),
              roundLowByte(p.b * fade), Name());
  drawGlyph(glyph, roundInt64((p.x - cx) * 8 + viewMiddleX), roundInt64((p.y - cy) * 8 + viewMiddleY));
}
} // namespace

void updateParticles(int32_t cx, int32_t cy, int32_t rx, int32_t ry, double dt) {
  for (Particle* p = effects.particleList.first(); p != nullptr; p = effects.particleList.next()) {
    float remaining = static_cast<float>((p->birthTime + p->lifetime) - programClock());
    if (remaining < 0) {
      effects.particleList.remove(p); // destroyed here
      continue;
    }
    stepParticle(*p, remaining, cx, cy, rx, ry, dt);
  }
}

void clearEffects() {
  effects.particleList.clear();
  effects.moverList.clear();
}

size_t particleCount() { return effects.particleList.count(); }
size_t moverCount() { return effects.moverList.count(); }
