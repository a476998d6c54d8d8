// The guide mode: the star systems near a location, each planet with a path
// into its orbit and one onto dry land, as plain text for a newcomer to paste.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t nearDefaultRadius = 12;
// The scan costs (2r + 1)^2 cells and a landing-area build per solid planet:
// 64 lists about a thousand systems in seconds and keeps every sum in range.
constexpr int32_t nearMaxRadius = 64;

// An inter-stellar cell, as a location path's first part names it.
struct NearCell {
  int32_t x = 0, y = 0;
};

// Strict readings of the two operands; a location path's first part is the
// cell the path starts in.
bool readNearPath(const std::string& text, NearCell& cell);
// The one line that names a path readNearPath refuses.
std::string pathRefusal(const std::string& text);
bool readNearRadius(const std::string& text, int32_t& radius);

struct NearSystem {
  NearCell cell;      // wrapped into the space
  int64_t squared = 0; // squared distance from the centre, the shorter way round
};

// The marked cells within `radius` of `centre`, nearest first, then by y,
// then by x. Needs the galaxy's noise tables.
std::vector<NearSystem> nearSystems(NearCell centre, int32_t radius);

// The listing for the operands [PATH] [RADIUS], built from a fresh universe
// as start-up makes it. Returns 0, or 2 with one line naming the operand
// that cannot be read.
int runNear(const std::vector<std::string>& operands, std::string& out);
