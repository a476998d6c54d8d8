// Child processes for the selection tests, started with posix_spawn so that
// nothing unsafe runs between fork and exec while bridge threads are alive.
#include "x11/peer_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

// Children start through one spawn helper that wires their standard streams, and are waited for by
// polling against a steady-clock deadline. A bounded run drains the child's output from a pipe,
// then collects its exit status; a background start returns only the pid, which the caller passes
// to the running check or the ending call. Whichever waitpid first sees the child ended reaps it,
// and later calls treat the failed wait as ended.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow the strings in argv, so argv must outlive the result; the closing null ends
// the list for exec.
std::vector<char*> argumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

pid_t spawn(const std::vector<std::string>& argv, const char* input, int outputFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  if (outputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_addclose(&actions, outputFd);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args = argumentVector(argv);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// Clamped at zero because poll takes a negative timeout as no limit; a remainder of 0.9 ms
// truncates to 0 and counts as expired.
int millisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

bool waitFor(pid_t pid, int timeoutMs, int& status) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, int timeoutMs) {
  ProgramRun run;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  pid_t pid = spawn(argv, "/dev/null", pipeFds[1]);
  // While the parent held its write end, read would not report end of output after the child
  // exits.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return run;
  }
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[65536];
  for (;;) {
    int left = millisecondsLeft(deadline);
    if (left == 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break; // end of output
    run.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  // Even with 0 ms left, waitFor tries waitpid once, so a child that has already ended counts as
  // finished.
  run.finished = waitFor(pid, millisecondsLeft(deadline), status);
  if (!run.finished) {
    endProgram(pid);
    return run;
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

pid_t startProgram(const std::vector<std::string>& argv, const std::string& inputFile) {
  return spawn(argv, inputFile.c_str(), -1);
}

bool programRunning(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

void endProgram(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  // Zero means still running; a child reaped here or earlier by programRunning gets no signal.
  if (waitpid(pid, &status, WNOHANG) != 0) return; // already reaped or ended
  kill(pid, SIGTERM);
  if (waitFor(pid, 1000, status)) return;
  kill(pid, SIGKILL);
  waitFor(pid, 1000, status);
}
