// What a navigation step did that the layers above it carry out: lines for
// the message log, the console to open, effects to emit. Navigation only
// reports; the frame cycle hands each part to its owner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RingEmit {
  double x, y;
  uint32_t colour;
  int count;
  float lifetime;
};

// The id is drawn from the shared sequence where the launch happens, so a
// level change later in the same step draws after it, as it always has.
struct MoverLaunch {
  double x, y;
  float heading, speed, lifetime;
  uint32_t id;
};

struct TrailEmit {
  double x1, y1, x2, y2;
  uint32_t colour;
  float lifetime;
};

struct NavEvents {
  std::vector<std::string_view> messages; // oldest first; texts of static storage
  bool openConsole = false; // by T: the frame's key must not land in its line
  bool ping = false;        // by P: the console's "/ping" answer, without the console
  std::optional<RingEmit> ring;
  std::optional<MoverLaunch> mover;
  std::optional<TrailEmit> trail;
  std::vector<std::string> bookmarkFailures; // why a store's ini file was not written, one a store
  int bookmarkRequest = 0; // the bookmark to go to after the step, 1..9; 0 none
};
