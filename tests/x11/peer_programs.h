// Runs the desktop's selection tools (xclip, xsel) beside a test, every wait
// bounded, every child ended by its own id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProgramRun {
  bool finished = false; // false: killed at the time-out
  int exitStatus = -1;
  std::string output;    // standard output
};

// Runs argv[0] from PATH to its end or the time-out, standard input empty.
ProgramRun runProgram(const std::vector<std::string>& argv, int timeoutMs);

// Starts argv[0] in the background with standard input from inputFile;
// -1 when it cannot be started.
pid_t startProgram(const std::vector<std::string>& argv, const std::string& inputFile);
bool programRunning(pid_t pid); // reaps it once it has ended
void endProgram(pid_t pid);     // terminate, then kill after a grace time
