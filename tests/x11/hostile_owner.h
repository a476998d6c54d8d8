// An X client that owns CLIPBOARD and misbehaves on purpose, and a requestor
// that vanishes before its answer: the peers a clipboard must survive.
#pragma once

#include <atomic>
#include <string>
#include <thread>

enum class HostileMode {
  Silent,        // owns the selection, never answers
  WideFormat,    // answers STRING with 32-bit data
  Bytes,         // answers with `bytes` in one STRING property
  VanishMidIncr, // announces an incremental transfer, sends one chunk, disconnects
  Endless,       // an incremental transfer whose chunks never end
  Slow,          // answers with `bytes` in one STRING property, 2 s after each request
};

constexpr int slowOwnerDelayMs = 2000;

struct HostileOwner {
  HostileMode mode = HostileMode::Silent;
  std::string bytes;
  struct _XDisplay* display = nullptr; // Xlib's Display; only `thread` uses it once it runs
  unsigned long window = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<int> requestsSeen{0};
  std::atomic<bool> disconnected{false};
};

// Takes CLIPBOARD on the display of the environment and serves it as told.
bool startHostileOwner(HostileOwner& owner, HostileMode mode, std::string bytes = {});
void stopHostileOwner(HostileOwner& owner);

// Asks the selection's owner for STRING into a window that is destroyed
// straight after, and sends it a forged request naming a window that never
// answers; false when the display cannot be opened or there is no owner.
bool sendRequestsForVanishedWindows(const char* selection);

bool selectionOwned(const char* selection); // by anyone

// Asks for STRING the obsolete way, naming no property; the text delivered,
// or "" when refused or not answered within a second.
std::string pasteWithoutProperty(const char* selection);

// Puts the fixture's error handler in place, to be called before any other
// X client code of the process installs its own: X errors of other
// connections that reach it are counted (and otherwise ignored).
void countEscapedXErrors();
int escapedXErrors();
