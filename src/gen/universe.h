// The universe's state, everything the generators keep between calls, and its
// one reset. It lives in the records of the layers that own each part:
//   noise: the noise tables and the shared random sequence
//   world: the current planet's terrain classes, the view kept for the blend
//   gen:   the planet map, the samples and water shimmer kept while their
//          noise tables hold, a landing area's neighbour tiles, the
//          planet-build settings
// The play state (world state, craft, view, navigation, bookmarks, messages,
// console) sits above it and is reset by the frame cycle's owner.
#pragma once

// Every part above back to its start-up state; the planet map holds no cells.
void resetUniverse();
