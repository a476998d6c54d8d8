// The cores a process may use, as the thread counts of the game read them.
#include "base/threads.h"

#include <sched.h>

#include <algorithm>
#include <thread>

static int askCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, int(std::thread::hardware_concurrency())); // 0 if unknown
}

int usableCores() {
  static const int cores = askCores();
  return cores;
}
