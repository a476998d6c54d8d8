// The screenshot threads. A shot is encoded by whichever thread takes it,
// then waits for its turn to be written, so files are named (and numbered,
// when a name is taken) in the order of the F10s. Threads start as shots
// come and end when none is left to take; the record's destructor joins
// them, so even an exit that skips the game's shutdown finishes the
// pictures already taken.
//
// Threads: the record belongs to no thread; every field is read and
// written under `lock`. The frame thread only queues and collects.
#include "shot/shot_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "base/threads.h"
#include "platform/files.h"

namespace {

struct ShotJob {
  ScreenPicture picture;
  std::string fileName;
  uint64_t turn = 0; // its place in the order of writing
};

struct Worker {
  std::thread thread;
  bool ended = false; // out of its loop: joining it takes no time
};

// Shared by the main thread, which queues jobs, takes the outcomes and alone
// starts and joins `thread`, and the writer thread, which takes the jobs:
// every other field only under `lock`.
struct ShotWriter {
  std::mutex lock;
  std::condition_variable changed; // a job queued, encoded or written
  std::deque<ShotJob> jobs;        // taken, no thread on them yet
  int pending = 0;                 // taken, not yet written
  uint64_t nextTurn = 0;           // given to the next shot taken
  uint64_t writingTurn = 0;        // the shot whose file is written next
  std::vector<ShotOutcome> finished;
  std::list<Worker> workers;       // started, not yet joined
  int running = 0;                 // workers still in their loop
  bool held = false;               // no file is written while set

  ~ShotWriter() { waitForShots(); }
};

ShotWriter writer;

// Picture, encoding and file live only on this thread until the turn comes;
// a picture's memory goes before its place in `pending` is given back.
void writeQueuedShots(Worker* self) {
  std::unique_lock<std::mutex> hold(writer.lock);
  while (!writer.jobs.empty()) {
    ShotJob job = std::move(writer.jobs.front());
    writer.jobs.pop_front();
    hold.unlock();
    std::vector<unsigned char> file;
    ShotOutcome outcome;
    // deflate over a well-formed picture fails only for want of memory
    const bool encoded = encodePng(job.picture, file);
    job.picture = ScreenPicture();
    hold.lock();
    writer.changed.wait(hold, [&] { return writer.writingTurn == job.turn && !writer.held; });
    hold.unlock();
    outcome.error = encoded ? createNewFile(job.fileName, file.data(), file.size(), outcome.written) : ENOMEM;
    file = {};
    hold.lock();
    ++writer.writingTurn;
    writer.finished.push_back(std::move(outcome));
    --writer.pending;
    writer.changed.notify_all();
  }
  --writer.running;
  if (self) self->ended = true;
  writer.changed.notify_all();
}

// Called with the lock held, which an ended worker no longer needs.
void joinEnded() {
  for (auto w = writer.workers.begin(); w != writer.workers.end();) {
    if (!w->ended) {
      ++w;
      continue;
    }
    w->thread.join();
    w = writer.workers.erase(w);
  }
}

} // namespace

int shotThreadLimit() {
  static const int limit = std::max(1, usableCores() - 1);
  return limit;
}

int pendingShots() {
  std::lock_guard<std::mutex> hold(writer.lock);
  return writer.pending;
}

bool queueShot(ScreenPicture&& picture, const std::string& fileName) {
  std::unique_lock<std::mutex> hold(writer.lock);
  if (writer.pending >= pendingShotLimit) return false;
  joinEnded();
  writer.jobs.push_back({std::move(picture), fileName, writer.nextTurn++});
  ++writer.pending;
  if (!threadsAvailable) { // written as it is queued
    ++writer.running;
    hold.unlock();
    writeQueuedShots(nullptr);
    return true;
  }
  if (writer.running < shotThreadLimit()) {
    ++writer.running;
    // The thread waits for the lock held here before it reads its record.
    Worker& worker = writer.workers.emplace_back();
    worker.thread = std::thread(writeQueuedShots, &worker);
  }
  return true;
}

void holdShotWriting(bool held) {
  std::lock_guard<std::mutex> hold(writer.lock);
  writer.held = held;
  writer.changed.notify_all();
}

std::vector<ShotOutcome> finishedShots() {
  std::lock_guard<std::mutex> hold(writer.lock);
  return std::exchange(writer.finished, {});
}

bool waitForShotsWithin(double seconds) {
  std::unique_lock<std::mutex> hold(writer.lock);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  if (!writer.changed.wait_until(hold, until, [] { return writer.pending == 0 && writer.running == 0; }))
    return false;
  joinEnded();
  return true;
}

void waitForShots() {
  std::unique_lock<std::mutex> hold(writer.lock);
  writer.changed.wait(hold, [] { return writer.pending == 0 && writer.running == 0; });
  joinEnded();
}
