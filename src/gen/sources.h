// The records the level generators read. The world state binds them to its
// own fields; a test binds its own.
#pragma once

#include "gen/galaxy.h"
#include "gen/star_system.h"
#include "gen/surface.h"

struct GeneratorSources {
  const Galaxy* galaxy;
  const InterstellarSpace* interstellar;
  const StarSystem* starSystem;
  const Body* planet;
  const SurfaceMap* surface;
};

extern GeneratorSources generatorSources;
