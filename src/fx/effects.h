// Particles and movers: the short-lived effects of the main loop.
#pragma once

#include <cstdint>

void emitTrail(double x1, double y1, double x2, double y2, uint32_t colour, float lifetime);
void emitRing(double x, double y, uint32_t colour, int count, float lifetime);
void updateParticles(int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY,
                     double dt);

void launchMover(double x, double y, float heading, float speed, float lifetime);
void updateMovers(double craftX, double craftY, double dt);

void clearEffects(); // empties the particle list, then the mover list
size_t particleCount();
size_t moverCount();
