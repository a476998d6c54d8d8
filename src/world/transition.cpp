// The blend of the view before a level change into the view after it, the
// three masks that decide where each cell switches, and the per-frame fade.
#include "world/transition.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "noise/noise.h"
#include "world/view.h"

LevelBlend levelBlend;

namespace {
constexpr double cornerDistance = 50.91168824543142; // viewRadius * sqrt(2)

// sqrt of the exact integer sum, so that the corners come out at exactly 1.
double centreDistance(int dx, int dy) {
  return std::sqrt(static_cast<double>(int64_t(dx) * dx + int64_t(dy) * dy));
}

// The weight is single precision, the cross-fade of the colours is not: a
// float sum can land on a half that the exact one lies beside. The symbol
// stays old while the progress is above the cell's mask value.
Glyph blendGlyph(const Glyph& o, const Glyph& n, float progress, float maskValue) {
  const double p = progress, q = 1 - p;
  Glyph blend(progress > maskValue ? o.symbol : n.symbol, roundLowByte(o.r * p + n.r * q),
              roundLowByte(o.g * p + n.g * q), roundLowByte(o.b * p + n.b * q), Name());
  return blend;
}

// Without a mask every cell switches at once: nothing lies below 1.
float maskAt(TransitionMask mask, int dx, int dy) { return mask ? mask(dx, dy) : 1.0f; }

// Main thread only, as the blend is.
ViewGrid blendScratch; // one transition frame; too big for the stack

// The game's own masks depend on nothing but the cell and the noise tables,
// so their values are kept for as long as both stay the same; any other
// mask is asked at every cell and layer, as it may count its calls.
struct KeptMask {
  TransitionMask mask = nullptr;
  uint64_t generation = 0;
  float value[viewCells];
};
KeptMask keptMask;
} // namespace

static const float* keptMaskValues(TransitionMask mask) {
  if (mask != radialMask && mask != inverseRadialMask && mask != noiseMask) return nullptr;
  // Of the tables, the noise mask reads table 8 alone.
  const uint64_t generation = mask == noiseMask ? tableGeneration(areaNoise) : 0;
  if (keptMask.mask != mask || keptMask.generation != generation) {
    for (int dx = -viewRadius; dx <= viewRadius; ++dx)
      for (int dy = -viewRadius; dy <= viewRadius; ++dy) keptMask.value[cellIndex(dx, dy)] = mask(dx, dy);
    keptMask.mask = mask;
    keptMask.generation = generation;
  }
  return keptMask.value;
}

float radialMask(int dx, int dy) {
  return static_cast<float>(centreDistance(dx, dy) / cornerDistance);
}

float inverseRadialMask(int dx, int dy) {
  return static_cast<float>(1 - centreDistance(dx, dy) / cornerDistance);
}

float noiseMask(int dx, int dy) {
  const uint8_t v = fractalNoise(dx + viewRadius, dy + viewRadius, viewSide, viewSide, 4, areaNoise);
  return static_cast<float>(v / 255.0);
}

void blendViewGrids(const ViewGrid& oldGrid, const ViewGrid& newGrid, float progress,
                    TransitionMask mask, ViewGrid& result) {
  const float p = progress > 0 ? std::min(progress, 1.0f) : 0.0f;
  const float* kept = keptMaskValues(mask);
  // Each cell is read before it is written, so result may be either input.
  for (int dy = -viewRadius; dy <= viewRadius; ++dy) {
    for (int dx = -viewRadius; dx <= viewRadius; ++dx) {
      const int cell = cellIndex(dx, dy);
      const Tile& o = oldGrid.tiles[cell];
      const Tile& n = newGrid.tiles[cell];
      Glyph top = blendGlyph(o.top, n.top, p, kept ? kept[cell] : maskAt(mask, dx, dy));
      Glyph ground = blendGlyph(o.ground, n.ground, p, kept ? kept[cell] : maskAt(mask, dx, dy));
      result.tiles[cell] = Tile(top, ground, 0, nullptr);
    }
  }
  result.originX = 0;
  result.originY = 0;
  result.stale = 255;
  result.generator = nullptr;
}

ViewGrid blendViewGrids(const ViewGrid& oldGrid, const ViewGrid& newGrid, float progress,
                        TransitionMask mask) {
  ViewGrid result;
  blendViewGrids(oldGrid, newGrid, progress, mask, result);
  return result;
}

bool drawTransitionFrame(float& fade, const ViewGrid& current, bool changed) {
  if (levelBlend.transitionMask && changed) fade = 1;
  if (fade > 0 && levelBlend.transitionMask) {
    fade = static_cast<float>(static_cast<double>(fade) - 0.04);
    blendViewGrids(levelBlend.previousGrid, current, fade, levelBlend.transitionMask, blendScratch);
    drawViewGrid(blendScratch, viewLeft, viewTop, viewRadius, viewRadius);
    return true;
  }
  drawViewGrid(current, viewLeft, viewTop, viewRadius, viewRadius);
  levelBlend.transitionMask = nullptr;
  fade = 0;
  return false;
}
