// The records the level generators read. The world state binds them to its
// own fields; a test binds its own.
#pragma once

#include "gen/galaxy.h"
#include "gen/star_system.h"
#include "gen/surface.h"

// Bound by the main thread, at start-up or by a test; the generators read
// through it on the main thread, and threads that build part of a map are
// handed copies of what they need instead.
struct GeneratorSources {
  const Galaxy* galaxy;
  const InterstellarSpace* interstellar;
  const StarSystem* starSystem;
  const Body* planet;
  const SurfaceMap* surface;
};

extern GeneratorSources generatorSources;
