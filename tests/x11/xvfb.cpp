// The X test harness: private Xvfb servers, the game binary as a child, and
// the Xlib and xdotool calls the tests make on its window.
#include "x11/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

// Runs private X servers and the game as child processes, and acts on the game's window from the
// test process, partly through Xlib and partly through xdotool. Every child goes through spawn,
// and its end is read as one exit number by exitStatusOf. Window calls depend on an earlier
// successful findWindow, which stores window_; until then they return false or nothing. The Xlib
// connection is opened on first need and kept in x_ until startAgain or the destructor closes it.
// A child can be waited for only once, so reaped_ and status_ keep the result for later questions.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Counted in whole microseconds so that fractions survive: 0.05 s becomes 50000. The steady clock
// keeps a change of the wall clock from moving a deadline.
Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// An unset PATH falls back to /usr/bin:/bin, and empty entries are skipped.
bool inPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// An inherited DISPLAY is dropped even when no new one is given, so a child can't reach the
// display the tests were started from.
std::vector<std::string> environmentWithDisplay(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

// env is the child's whole environment, not an addition to the parent's. An empty cwd keeps the
// parent's directory, and output is discarded unless paths are set.
struct Spawn {
  std::vector<std::string> argv, env;
  std::string cwd, out = "/dev/null", err = "/dev/null";
  int keepFd = -1; // left open across exec
  long long fileSizeLimit = -1; // bytes, RLIMIT_FSIZE; -1 leaves it as it is
};

// Forks and execs in a process group of its own; everything the child needs
// is prepared before the fork, so the child calls only exec-safe functions.
pid_t spawn(const Spawn& s) {
  // These arrays only borrow the strings held by s and must end in a null pointer for exec.
  std::vector<char*> argv, env;
  for (const std::string& a : s.argv) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : s.env) env.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  env.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) {
    if (pid > 0) setpgid(pid, pid); // both sides, so a kill of the group never races
    return pid;
  }
  // endChild and GameProcess::kill signal the negative pid, which reaches this whole group,
  // including programs the child starts itself.
  setpgid(0, 0);
  // The parent already has a pid by now, so a failed setup can only show as exit status 126. _exit
  // skips the exit handlers and stdio buffers copied from the parent. The directory changes first,
  // so relative output paths would resolve inside it.
  if (!s.cwd.empty() && chdir(s.cwd.c_str()) != 0) _exit(126);
  int in = open("/dev/null", O_RDONLY);
  int out = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // The pipe is made close-on-exec so that no other child inherits it. Clearing the flag here,
  // after the fork, opens it to this child alone.
  if (s.keepFd >= 0) fcntl(s.keepFd, F_SETFD, 0);
  if (s.fileSizeLimit >= 0) {
    // Soft and hard limit are set alike, so an unprivileged child cannot raise it again.
    const rlimit limit{rlim_t(s.fileSizeLimit), rlim_t(s.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  execvpe(argv[0], argv.data(), env.data());
  // Reached only when exec fails; 127 is also what a shell reports for a command it cannot find.
  _exit(127);
}

// Waits for pid until the deadline; true with its status once it has ended.
bool waitUntil(pid_t pid, Clock::time_point deadline, int& status) {
  // The child is checked before the clock, so a deadline already reached still gets one look.
  // running() relies on this with its timeout of 0.
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno == ECHILD) { // reaped elsewhere: the status is lost
      // The wait-status form of a normal exit with code 255, so exitStatusOf turns it into 255.
      status = 255 << 8;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    sleepMs(10);
  }
}

// Terminates the child's group, then kills it after a grace time.
void endChild(pid_t pid) {
  // After a failed start or a stop the pid is -1, and kill would take 0 as the caller's own group
  // and -1 as every process it may signal.
  if (pid <= 0) return;
  int status;
  ::kill(-pid, SIGTERM);
  ::kill(pid, SIGTERM);
  if (waitUntil(pid, deadlineAfter(3), status)) return;
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait has no deadline. It also collects the child,
  // leaving no zombie.
  waitpid(pid, &status, 0);
}

// Follows the shell's convention: exit 3 gives 3, death by SIGKILL (9) gives 137. The tests read
// values from 128 up as an end by signal.
int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A file that cannot be opened reads as empty text.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// mkdtemp replaces the X characters inside pattern itself, so pattern is then the real path. An
// empty result means failure.
std::string makeTempDir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Xlib errors (a window gone between two calls) and a server that went away
// must not end the test run.
int ignoreXError(Display*, XErrorEvent*) { return 0; }
int quietIOError(Display*) { return 0; } // the default one exits
// Xlib exits the process after an I/O error even if the handler returns, unless the connection has
// an exit handler that returns. openDisplay installs this one.
void survive(Display*, void*) {}

Display* openDisplay(const std::string& name) {
  static std::once_flag once;
  // The two error handlers apply to the whole process, so once is enough, while the exit handler
  // below belongs to a single connection and is set on each.
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(ignoreXError);
    XSetIOErrorHandler(quietIOError);
  });
  // A server resetting itself refuses connections for a moment (EAGAIN).
  auto deadline = deadlineAfter(5);
  Display* d;
  while (!(d = XOpenDisplay(name.c_str())) && Clock::now() < deadline) sleepMs(20);
  if (d) XSetIOErrorExitHandler(d, survive, nullptr);
  return d;
}

// A number on the pipe is not yet proof of service; this makes a real connection, with
// openDisplay's retries of up to 5 s.
bool displayAccepts(const std::string& name) {
  Display* d = openDisplay(name);
  if (d) XCloseDisplay(d);
  return d != nullptr;
}

// Reads the display number Xvfb writes to fd, up to the deadline.
std::string readDisplayNumber(int fd, Clock::time_point deadline) {
  // The number may arrive in pieces, so reading goes on to the newline. "99\n" gives "99";
  // anything but digits gives an empty string.
  std::string text;
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // stop.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    ssize_t n = read(fd, buffer, sizeof buffer);
    // End of file means that Xvfb ended without writing its number, so there is no point in
    // waiting longer.
    if (n <= 0) return {};
    text.append(buffer, static_cast<size_t>(n));
  }
  text.resize(text.find('\n'));
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos ? text : "";
}

} // namespace

// XvfbServer ---------------------------------------------------------------

XvfbServer::XvfbServer(const std::vector<std::string>& extraArgs, const std::string& screen) {
  // available_ stays true when Xvfb is installed but fails to start, which keeps a missing program
  // apart from a broken one.
  available_ = inPath("Xvfb");
  if (!available_) {
    error_ = "Xvfb is not installed";
    return;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "cannot make a pipe for -displayfd";
    return;
  }
  std::string dir = makeTempDir("quorvane-xvfb");
  logFile_ = dir.empty() ? "/dev/null" : dir + "/xvfb.log";
  Spawn s;
  // -displayfd lets the server pick a free number and report it. Without -noreset it would reset
  // when its last client leaves, which the trial connection of displayAccepts would cause at once.
  s.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
            "-nolisten", "tcp", "-noreset"};
  s.argv.insert(s.argv.end(), extraArgs.begin(), extraArgs.end());
  s.env = environmentWithDisplay("");
  s.out = s.err = logFile_;
  s.keepFd = fds[1];
  pid_ = spawn(s);
  // The parent's copy of the write end must go before reading, or the death of Xvfb would never
  // show as end of file and the full 15 s would pass.
  close(fds[1]);
  std::string number = pid_ > 0 ? readDisplayNumber(fds[0], deadlineAfter(15)) : "";
  close(fds[0]);
  if (!number.empty() && displayAccepts(":" + number)) {
    display_ = ":" + number;
    return;
  }
  // The child is ended before its log is read, so the error text holds all that it wrote.
  endChild(pid_);
  pid_ = -1;
  error_ = "Xvfb did not start: " + readFile(logFile_);
}

void XvfbServer::stop() {
  endChild(pid_);
  // With -1, signal() returns false and the destructor's endChild does nothing, so a number reused
  // by another process is never signalled.
  pid_ = -1;
}

// Only sends the signal. The server stays a child to be collected by stop() or the destructor,
// even after SIGKILL.
bool XvfbServer::signal(int number) { return pid_ > 0 && ::kill(pid_, number) == 0; }

void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Writes exactly nine lines: two entries are followed by seven blank lines, and entries past the
// ninth are dropped. The flush makes a failed write show in the result.
bool writeBookmarks(const GameProcess& game, const std::vector<std::string>& entries) {
  std::ofstream file(game.workDir() + "/data/bookmarks.ini");
  for (size_t i = 0; i < 9; ++i) file << (i < entries.size() ? entries[i] : "") << "\n";
  return bool(file.flush());
}

XvfbServer::~XvfbServer() {
  endChild(pid_);
  // The log's parent is the temporary directory to delete. For /dev/null the parent would be /dev,
  // hence the check.
  if (!logFile_.empty() && logFile_ != "/dev/null") {
    std::error_code ec;
    fs::remove_all(fs::path(logFile_).parent_path(), ec);
  }
}

// GameProcess --------------------------------------------------------------

GameProcess::GameProcess(const std::string& display, const std::vector<std::string>& args,
                         long long fileSizeLimit)
    : display_(display) {
  // The game runs in work/ below this root, while its stdout and stderr files lie beside it, out
  // of the way of tests that list the game's own files.
  rootDir_ = makeTempDir("quorvane-game");
  if (rootDir_.empty()) {
    error_ = "cannot make a working directory";
    return;
  }
  workDir_ = rootDir_ + "/work";
  std::error_code ec;
  fs::create_directories(workDir_ + "/data", ec);
  fs::create_directories(workDir_ + "/shots", ec);
  fs::copy_file(std::string(QUORVANE_SOURCE_DIR) + "/data/server.ini",
                workDir_ + "/data/server.ini", ec);
  if (ec) {
    error_ = "cannot copy data/server.ini: " + ec.message();
    return;
  }
  start(args, fileSizeLimit);
}

// Used for the first start and for startAgain. The output files are truncated each time, so
// standardError() covers the latest run only. A binary that cannot be executed shows as exit
// status 127, not in error_.
void GameProcess::start(const std::vector<std::string>& args, long long fileSizeLimit) {
  Spawn s;
  s.argv = {QUORVANE_BINARY};
  s.argv.insert(s.argv.end(), args.begin(), args.end());
  s.env = environmentWithDisplay(display_);
  s.cwd = workDir_;
  s.out = rootDir_ + "/stdout.txt";
  s.err = rootDir_ + "/stderr.txt";
  s.fileSizeLimit = fileSizeLimit;
  pid_ = spawn(s);
  if (pid_ <= 0) error_ = "cannot start " QUORVANE_BINARY;
}

// Refuses while the old process runs. The working directory is kept, so the new run finds the
// files of the last one, but a file size limit is not carried over. The connection, window and
// exit status belong to the old run and must be cleared first.
bool GameProcess::startAgain(const std::string& display, const std::vector<std::string>& args) {
  if (running()) return false;
  if (x_) XCloseDisplay(static_cast<Display*>(x_));
  x_ = nullptr;
  display_ = display;
  reaped_ = false;
  status_ = -1;
  window_ = 0;
  start(args, -1);
  return started();
}

GameProcess::~GameProcess() {
  // The game must be gone before its directory is removed, or it could still write there.
  kill();
  if (x_) XCloseDisplay(static_cast<Display*>(x_));
  if (!rootDir_.empty()) {
    std::error_code ec;
    fs::remove_all(rootDir_, ec);
  }
}

std::string GameProcess::standardOutput() const { return readFile(rootDir_ + "/stdout.txt"); }
std::string GameProcess::standardError() const { return readFile(rootDir_ + "/stderr.txt"); }

void* GameProcess::connection() {
  // A failed attempt leaves x_ null, so the next call tries again.
  if (!x_ && !display_.empty()) x_ = openDisplay(display_);
  return x_;
}

// Searches depth first for a viewable window with exactly this title. A depth of 2 covers the
// children of parent and two levels below them, which finds a window that a window manager has
// wrapped in a frame. Returns 0 when there is none.
static Window findNamed(Display* d, Window parent, const std::string& title, int depth) {
  Window root, up, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &name) && name && title == name &&
        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (name) XFree(name);
    if (!found && depth > 0) found = findNamed(d, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

unsigned long GameProcess::findWindow(const std::string& title, double timeoutSeconds) {
  auto* d = static_cast<Display*>(connection());
  if (!d) return 0;
  auto deadline = deadlineAfter(timeoutSeconds);
  for (;;) {
    Window w = findNamed(d, DefaultRootWindow(d), title, 2);
    if (w) return window_ = w;
    // Gives up early once the game has ended, since no window can come any more.
    if (Clock::now() >= deadline || !running()) return 0;
    sleepMs(50);
  }
}

bool GameProcess::xdotool(const std::vector<std::string>& args) {
  if (!window_) return false;
  // Keys sent without a window argument go to whichever window has the focus, so the focus is set
  // first and --sync waits for it. The caller's commands follow in the same xdotool run.
  std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", std::to_string(window_)};
  argv.insert(argv.end(), args.begin(), args.end());
  return runWithDisplay(display_, argv, 5000) == 0;
}

bool GameProcess::sendKey(const std::string& keysym) { return xdotool({"key", keysym}); }
bool GameProcess::keyDown(const std::string& keysym) { return xdotool({"keydown", keysym}); }
bool GameProcess::keyUp(const std::string& keysym) { return xdotool({"keyup", keysym}); }

// All steps form one xdotool run, so no process start disturbs the hold time. For w and d held 500
// ms: down w, down d, sleep 0.500, up d, up w; with firstUpFirst, w comes up before d.
bool GameProcess::hold(const std::vector<std::string>& keysyms, int holdMs, bool firstUpFirst) {
  if (keysyms.empty()) return false;
  std::vector<std::string> args;
  for (const std::string& k : keysyms) args.insert(args.end(), {"keydown", k});
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", holdMs / 1000.0);
  args.insert(args.end(), {"sleep", seconds});
  if (firstUpFirst) args.insert(args.end(), {"keyup", keysyms.front()});
  // Counts down from the last key. With firstUpFirst it stops before index 0, which was released
  // above; otherwise index 0 is the last one released.
  for (size_t i = keysyms.size(); i-- > (firstUpFirst ? 1 : 0);) args.insert(args.end(), {"keyup", keysyms[i]});
  return xdotool(args);
}

// The typing must fit in the 5 s given to xdotool: 100 characters at 60 ms need about 6 s and
// would return false.
bool GameProcess::type(const std::string& text, int delayMs) {
  return xdotool({"type", "--delay", std::to_string(delayMs), text});
}

// True means that the key was sent, not that the game has left its title.
bool GameProcess::passTitle() {
  bool sent = sendKey("space");
  sleepMs(300);
  return sent;
}

// Sends the message a window manager sends for its close button, so none has to be running. True
// means sent; waitExit tells whether the game obeyed.
bool GameProcess::requestClose() {
  auto* d = static_cast<Display*>(connection());
  if (!d || !window_) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(d, window_, False, NoEventMask, &event);
  XSync(d, False);
  return sent != 0;
}

bool GameProcess::destroyWindow() {
  auto* d = static_cast<Display*>(connection());
  if (!d || !window_) return false;
  XDestroyWindow(d, window_);
  XSync(d, False);
  return true;
}

// width and height are written only on success.
bool GameProcess::windowSize(int& width, int& height) {
  auto* d = static_cast<Display*>(connection());
  XWindowAttributes a;
  if (!d || !window_ || !XGetWindowAttributes(d, window_, &a)) return false;
  width = a.width;
  height = a.height;
  return true;
}

std::string GameProcess::windowProperty(const std::string& name) {
  auto* d = static_cast<Display*>(connection());
  if (!d || !window_) return {};
  // True asks for an existing atom only: a name that no client has registered cannot be a property
  // of the window.
  Atom atom = XInternAtom(d, name.c_str(), True);
  if (atom == None) return {};
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 65536 * 4 = 262144 bytes are read.
  if (XGetWindowProperty(d, window_, atom, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success)
    return {};
  std::string text;
  // Only 8-bit data is text; a missing property or one of 16- or 32-bit items gives an empty
  // string.
  if (data && format == 8) text.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return text;
}

// The channel of a pixel under mask, scaled to 8 bits.
static uint32_t channel(unsigned long pixel, unsigned long mask) {
  // An empty mask has no lowest set bit, and the search below would not end.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  // For mask 0xF800 the shift is 11 and max is 31, so a field of 31 becomes 255 and 16 becomes 16
  // * 255 / 31 = 131.
  unsigned long max = mask >> shift;
  return static_cast<uint32_t>((pixel & mask) >> shift) * 255u / static_cast<uint32_t>(max);
}

// Gives rows from the top as 0xRRGGBB with a zero top byte. On failure the result is empty and
// width and height stay untouched.
static std::vector<uint32_t> captureOn(Display* d, Window window, int* width, int* height) {
  XWindowAttributes a;
  if (!d || !window || !XGetWindowAttributes(d, window, &a)) return {};
  int w = a.width, h = a.height;
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      pixels[static_cast<size_t>(y) * w + x] = channel(p, image->red_mask) << 16 |
                                                channel(p, image->green_mask) << 8 |
                                                channel(p, image->blue_mask);
    }
  XDestroyImage(image);
  if (width) *width = w;
  if (height) *height = h;
  return pixels;
}

std::vector<uint32_t> GameProcess::capture(int* width, int* height) {
  return captureOn(static_cast<Display*>(connection()), window_, width, height);
}

std::vector<uint32_t> captureWindow(const std::string& display, unsigned long window, int* width,
                                    int* height) {
  // Window ids are valid across the whole server, so a fresh connection can read a window that
  // another client made.
  Display* d = openDisplay(display);
  if (!d) return {};
  std::vector<uint32_t> pixels = captureOn(d, window, width, height);
  XCloseDisplay(d);
  return pixels;
}

// There is no child process to watch here, so a missing window costs the whole timeout.
unsigned long findWindowByName(const std::string& display, const std::string& title,
                               double timeoutSeconds) {
  Display* d = openDisplay(display);
  if (!d) return 0;
  auto deadline = deadlineAfter(timeoutSeconds);
  Window w = 0;
  while (!(w = findNamed(d, DefaultRootWindow(d), title, 2)) && Clock::now() < deadline)
    sleepMs(50);
  XCloseDisplay(d);
  return w;
}

// -1 means not started or still running. Once collected, the status comes from status_, as a
// second waitpid would find no child and yield 255.
int GameProcess::waitExit(double timeoutSeconds) {
  if (pid_ <= 0) return -1;
  if (!reaped_) {
    int status;
    if (!waitUntil(pid_, deadlineAfter(timeoutSeconds), status)) return -1;
    reaped_ = true;
    status_ = exitStatusOf(status);
  }
  return status_;
}

// Not a pure query: if the game has just ended, this collects it and records its status.
bool GameProcess::running() { return pid_ > 0 && waitExit(0) == -1; }

void GameProcess::kill() {
  // A collected pid may already belong to another process, so it must not be signalled.
  if (pid_ <= 0 || reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status;
  waitpid(pid_, &status, 0);
  reaped_ = true;
  status_ = exitStatusOf(status);
}

// Returns -1 if the command could not be started or ran out of time, when its whole group is
// ended. Its output is discarded, so a caller that needs it redirects it through sh.
int runWithDisplay(const std::string& display, const std::vector<std::string>& argv,
                   int timeoutMs) {
  Spawn s;
  s.argv = argv;
  s.env = environmentWithDisplay(display);
  pid_t pid = spawn(s);
  if (pid <= 0) return -1;
  int status;
  if (!waitUntil(pid, deadlineAfter(timeoutMs / 1000.0), status)) {
    endChild(pid);
    return -1;
  }
  return exitStatusOf(status);
}

::testing::AssertionResult gameWindowShown(GameProcess& game) {
  if (!game.started()) return ::testing::AssertionFailure() << game.error();
  if (!game.findWindow("Quorvane Client", 15))
    return ::testing::AssertionFailure() << "no window; exit status " << game.waitExit(0)
                                         << ", stderr: " << game.standardError();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult gameInPlay(GameProcess& game, double settleSeconds) {
  // The order matters: passTitle can send its key only after the window search has set window_.
  if (::testing::AssertionResult shown = gameWindowShown(game); !shown) return shown;
  if (!game.passTitle()) return ::testing::AssertionFailure() << "the title screen took no key";
  sleepSeconds(settleSeconds);
  return ::testing::AssertionSuccess();
}

// Takes the first finished picture it finds in shots/, so the directory must hold no earlier one.
// Waits 100 rounds of 0.05 s, about 5 s, and returns an empty vector on failure.
std::vector<uint32_t> screenshotPixels(GameProcess& game, int& width, int& height) {
  const std::string dir = game.workDir() + "/shots";
  if (!game.sendKey("F10")) return {};
  for (int i = 0; i < 100; ++i, sleepSeconds(0.05)) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      // Passes over files whose names do not yet have the form of a finished shot.
      if (name.rfind("shot", 0) != 0 || name.size() < 8 || name.substr(name.size() - 4) != ".png")
        continue;
      sleepSeconds(0.2); // renamed into place complete
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_file(&image, entry.path().c_str())) return {};
      image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB words on this host
      std::vector<uint32_t> pixels(size_t(image.width) * image.height);
      if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
      width = int(image.width);
      height = int(image.height);
      // Dropping alpha gives the same 0xRRGGBB form as capture(), so the two can be compared
      // directly.
      for (uint32_t& p : pixels) p &= 0xFFFFFF;
      return pixels;
    }
  }
  return {};
}

// A resize takes effect some time after it is asked for, so the size is polled for about 3 s (60
// rounds of 0.05 s).
bool waitForSize(GameProcess& game, int wantWidth, int wantHeight) {
  int w = 0, h = 0;
  for (int i = 0; i < 60; ++i, sleepSeconds(0.05))
    if (game.windowSize(w, h) && w == wantWidth && h == wantHeight) return true;
  return false;
}

// One xdotool run carries every press, so they follow closely: 3 times F10 becomes "key F10 F10
// F10". A negative count is taken as 0.
bool pressKeyTimes(const std::string& display, GameProcess& game, const std::string& key, int times) {
  std::vector<std::string> keys = {"xdotool", "windowfocus", "--sync", std::to_string(game.window()), "key"};
  keys.insert(keys.end(), size_t(std::max(0, times)), key);
  return runWithDisplay(display, keys, 10000) == 0;
}

// Lists every name unfiltered and in no set order, so tests can also notice leftover temporary
// files.
std::vector<std::string> shotFiles(const GameProcess& game) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(game.workDir() + "/shots", ec))
    names.push_back(entry.path().filename().string());
  return names;
}

// Looks every 5 ms for about 2 s, so a test can act soon after the first file appears. Any file
// counts, whatever its name.
bool waitForAShot(const GameProcess& game) {
  for (int i = 0; i < 400; ++i, sleepSeconds(0.005))
    if (!shotFiles(game).empty()) return true;
  return false;
}
