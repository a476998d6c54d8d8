// Default records, so the generators have something to read before the
// world state binds its own.
#include "gen/sources.h"

static Galaxy defaultGalaxy;
static InterstellarSpace defaultInterstellar;
static StarSystem defaultStarSystem;
static Body defaultPlanet;
static SurfaceMap defaultSurface;

GeneratorSources generatorSources{&defaultGalaxy, &defaultInterstellar, &defaultStarSystem,
                                  &defaultPlanet, &defaultSurface};
