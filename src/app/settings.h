// Start-up settings from "data/server.ini" and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Written by the main thread from the command line and the settings file
// before the window opens; only read after.
struct StartupSettings {
  std::string exePath;
  std::string logFile; // only tested for being empty; never opened
  std::string frameLogFile; // --frame-log: per-frame timing lines; empty for none
  std::string configPath = "data/server.ini";
  std::string serverAddress;
  int32_t port = 11000;
  std::string userName;
  std::string password; // held in memory only: never shown or written

  // Display
  int scale = 0;           // --scale: 1..8; 0 for the largest up to 4 the screen fits
  bool fullscreen = false; // --fullscreen
  bool wholePixels = false; // --whole-pixels: fullscreen at whole scales only
  int maxFps = 0;          // --max-fps: frames a second at most; 0 uncapped
  std::string gotoPath;    // --goto: where the game starts instead of the start location
  bool readable = false;   // --readable, or "readable = 1" in the settings file
  bool continueGame = false; // --continue: start where the last game ended, unless --goto
  std::string optionError; // the one line for stderr when parsing returns 2
};

extern StartupSettings startupSettings;

// The four 36-character lines of the star picture.
extern const char* const starPicture[4];

// Reads at most the first MiB of the file; gives 0 or the file unit's error.
int readConfiguration(StartupSettings& settings);

// Applies the options of args (args[0] is the program path). Texts the
// options print are appended to out. Returns -1 to go on, or the exit status
// with which the process must end now (2 for an option value out of its
// range, with optionError set).
int parseCommandLine(StartupSettings& settings, const std::vector<std::string>& args,
                     std::string& out);
