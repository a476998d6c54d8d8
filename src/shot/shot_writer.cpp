// The screenshot writer thread. It starts on the first queued shot and
// ends when the queue runs dry; the record's destructor joins it, so even an
// exit that skips the game's shutdown finishes the pictures already taken.
#include "shot/shot_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "base/threads.h"

namespace {

struct ShotJob {
  ScreenPicture picture;
  std::string fileName;
};

// Shared by the main thread, which queues jobs, takes the outcomes and alone
// starts and joins `thread`, and the writer thread, which takes the jobs:
// every other field only under `lock`.
struct ShotWriter {
  std::mutex lock;
  std::condition_variable changed; // a job queued or finished
  std::deque<ShotJob> jobs;        // taken, not yet started
  int pending = 0;                 // queued plus the one being written
  std::vector<ShotOutcome> finished;
  bool running = false; // the thread is taking jobs
  std::thread thread;

  ~ShotWriter() { waitForShots(); }
};

ShotWriter writer;

void writeQueuedShots() {
  std::unique_lock<std::mutex> hold(writer.lock);
  while (!writer.jobs.empty()) {
    ShotJob job = std::move(writer.jobs.front());
    writer.jobs.pop_front();
    hold.unlock();
    ShotOutcome outcome;
    outcome.error = savePicture(job.picture, job.fileName, outcome.written);
    job = ShotJob(); // the picture's memory goes before the slot is given back
    hold.lock();
    writer.finished.push_back(std::move(outcome));
    --writer.pending;
    writer.changed.notify_all();
  }
  writer.running = false;
}

} // namespace

void queueShot(ScreenPicture&& picture, const std::string& fileName) {
  std::unique_lock<std::mutex> hold(writer.lock);
  writer.changed.wait(hold, [] { return writer.pending < pendingShotLimit; });
  writer.jobs.push_back({std::move(picture), fileName});
  ++writer.pending;
  if (writer.running) return;
  // The last thread has left its loop; joining it here takes no time.
  if (writer.thread.joinable()) writer.thread.join();
  writer.running = true;
  if (!threadsAvailable) { // written as it is queued
    hold.unlock();
    return writeQueuedShots();
  }
  writer.thread = std::thread(writeQueuedShots);
}

std::vector<ShotOutcome> finishedShots() {
  std::lock_guard<std::mutex> hold(writer.lock);
  return std::exchange(writer.finished, {});
}

void waitForShots() {
  std::unique_lock<std::mutex> hold(writer.lock);
  writer.changed.wait(hold, [] { return writer.pending == 0; });
  std::thread ended = std::move(writer.thread);
  hold.unlock();
  if (ended.joinable()) ended.join();
}
