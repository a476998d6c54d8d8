// Particles and movers: the short-lived effects of the main loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fx/object_list.h"

// A coloured point in world cells that drifts, fades to black and expires.
struct Particle {
  double x = 0, y = 0;
  uint8_t r = 0, g = 0, b = 0;
  uint8_t symbol = 0;
  float heading = 0;  // drift along (cos, -sin); 0 east, pi/2 north
  float speed = 0;    // cells per second
  float lifetime = 0; // seconds from birth to expiry
  double birthTime = 0; // program clock

  Particle() = default;
  // The alpha byte of colour is dropped.
  Particle(int32_t x, int32_t y, uint32_t colour, double birthTime, float lifetime,
           uint8_t symbol, float speed, float heading);
};

// An object launched from the craft: flies straight, trails orange particles.
struct Mover {
  uint32_t id = 0; // drawn at launch; nothing reads it
  double x = 0, y = 0;
  double prevX = 0, prevY = 0; // before the last advance
  float heading = 0;
  float speed = 0;    // cells per second
  float lifetime = 0; // seconds left

  Mover() = default;
  Mover(double x, double y, float heading, float speed, float lifetime); // draws the id
  Mover(double x, double y, float heading, float speed, float lifetime, uint32_t id);
};

// Owned by the main thread, which emits, moves and draws them every frame.
// Newest first; both are empty at start-up and after clearEffects().
struct Effects {
  ObjectList<Particle> particleList;
  ObjectList<Mover> moverList;
};

extern Effects effects;

// The mover's character by eighths of a turn.
constexpr std::array<std::string_view, 8> directionChars = {"-", "/", "|", "\\",
                                                             "-", "/", "|", "\\"};

// Trails farther than this many cells (a wrap, a jump, a huge dt) emit nothing.
constexpr double trailLimit = 128;

void emitTrail(double x1, double y1, double x2, double y2, uint32_t colour, float lifetime);
void emitRing(double x, double y, uint32_t colour, int count, float lifetime);
void updateParticles(int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY,
                     double dt);

void launchMover(double x, double y, float heading, float speed, float lifetime);
// With an id drawn earlier, where the draw's place in the shared sequence
// came before the launch.
void launchMover(double x, double y, float heading, float speed, float lifetime, uint32_t id);
void advanceMover(Mover& mover, double dt);
void updateMovers(double craftX, double craftY, double dt);

void clearEffects(); // empties the particle list, then the mover list
size_t particleCount();
size_t moverCount();
