// Default records, so the generators have something to read before the
// world state binds its own.
#include "gen/sources.h"

namespace {
// Never written: what the generators read until the world state is bound.
struct DefaultRecords {
  Galaxy galaxy;
  InterstellarSpace interstellar;
  StarSystem starSystem;
  Body planet;
  SurfaceMap surface;
};
DefaultRecords defaults;
} // namespace

GeneratorSources generatorSources{&defaults.galaxy, &defaults.interstellar, &defaults.starSystem,
                                  &defaults.planet, &defaults.surface};
