// The colours of the interface's texts (the title, the help, the panels, the
// message log, the console), drawn as designed or, with readable text on,
// each raised to a contrast anyone can read against what it is drawn over.
// The universe's own colours never pass through here.
#pragma once

#include <cstdint>

enum InterfaceColour : int {
  // Title screen
  TitleBanner,   // the name, the edition and the version
  TitleNotice,   // the dark line at the bottom
  TitleText,     // the paragraphs
  TitleWarning,  // the red line
  TitleGreeting, // the last line
  // Help screen
  HelpSection,
  HelpGroup,
  HelpLegend,
  HelpKey,
  HelpDescription,
  HelpSymbols, // the legend's star and galaxy characters
  // Game frame
  ReadoutText, // frame rate, coordinates, time, credits
  ViewPanel,
  InformationPanel,
  MessagesPanel,
  ConsoleInput,
  interfaceColourCount
};

struct InterfaceColourRole {
  const char* name;
  uint32_t designed;   // the colour with readable text off
  uint32_t background; // what the text is drawn over
};

// One entry for each InterfaceColour, in its order.
extern const InterfaceColourRole interfaceColourRoles[interfaceColourCount];

// The contrast every interface text has with readable text on.
constexpr double readableContrast = 4.5;

// Chosen at start-up; off draws every colour as designed.
void setReadableText(bool on);

uint32_t interfaceColour(InterfaceColour role);

// The message log's grey for a line of fade weight w, 1 for the newest
// possible down to 0 for the oldest. Readable, the fade is kept: the oldest
// line at readableContrast, newer ones up to twice that.
uint32_t messageGrey(double w);
