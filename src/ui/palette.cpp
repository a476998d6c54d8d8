// The interface's colours and the one switch between the designed and the
// readable set. The readable set is made once, when the switch is set.
#include "ui/palette.h"

#include <array>
#include <cstddef>

#include "base/contrast.h"
#include "base/rounding.h"

namespace {
constexpr uint32_t black = 0xFF000000u;
} // namespace

// Entries are matched to roles by position alone. One left out still compiles: later roles take
// their neighbour's colours and the last gets a null name and zeros.
constexpr InterfaceColourRole interfaceColourRoles[interfaceColourCount] = {
    {"title banner", 0xFF0000FFu, black},
    {"title notice", 0xFF181818u, black},
    {"title text", 0xFF808080u, black},
    {"title warning", 0xFFFF0000u, black},
    {"title greeting", 0xFF80FF00u, black},
    {"help section heading", 0xFF004000u, black},
    {"help group heading", 0xFF643200u, black},
    {"help legend heading", 0xFF606000u, black},
    {"help key name", 0xFF000080u, black},
    {"help description", 0xFF402040u, black},
    {"help legend symbols", 0xFFFFFFFFu, black},
    {"readouts", 0xFF502828u, black},
    {"view panel", 0xFF002030u, black},
    {"information panel", 0xFF000060u, black},
    {"messages panel", 0xFF400018u, black},
    {"console line", 0xFF96FAFAu, black},
};

namespace {

using ColourSet = std::array<uint32_t, interfaceColourCount>;

constexpr ColourSet designedSet() {
  ColourSet set{};
  for (int i = 0; i < interfaceColourCount; ++i) set[size_t(i)] = interfaceColourRoles[i].designed;
  return set;
}

// Multiplying by 0x010101 copies the low byte into red, green and blue, so 128 gives 0xFF808080.
uint32_t grey(int32_t v) { return black + static_cast<uint32_t>(v & 0xFF) * 0x010101u; }

// Kept beside the table because messageGrey works out its colours per call.
bool readable = false;
ColourSet shown = designedSet(); // constant-initialized: right from the start

} // namespace

void setReadableText(bool on) {
  readable = on;
  // Starting again from the designed set undoes an earlier switch, and raising from role.designed
  // keeps repeated calls from compounding.
  shown = designedSet();
  if (!on) return;
  for (int i = 0; i < interfaceColourCount; ++i) {
    const InterfaceColourRole& role = interfaceColourRoles[i];
    shown[size_t(i)] = raiseContrast(role.designed, role.background, readableContrast);
  }
}

// The role must be below interfaceColourCount, as the index goes unchecked.
uint32_t interfaceColour(InterfaceColour role) { return shown[size_t(role)]; }

uint32_t messageGrey(double w) {
  // This runs from 32 at w 0 to 128 at w 1; the first of ten lines, w 0.9, gets 118.
  const uint32_t designed = grey(roundInt(128 * w - 32 * w + 32));
  return readable ? raiseContrast(designed, black, readableContrast * (1 + w)) : designed;
}
