// The frame log: lines gathered and written in batches, so that writing it
// does not itself stretch the frames it measures. A log that fails is given
// up with one line: the game it measures goes on.
#include "app/frame_log.h"

#include <algorithm>

#include "platform/files.h"

namespace {

void giveUp(FrameLog& log, int error) {
  if (log.report)
    std::fprintf(log.report, "quorvane: frame log not written: %s: %s\n", log.path.c_str(),
                 fileErrorText(error).c_str());
  if (log.fd >= 0) closeFile(log.fd);
  log.fd = -1;
  log.batch.clear();
}

void writeBatch(FrameLog& log) {
  if (log.fd < 0 || log.batch.empty()) return;
  if (int error = writeToFile(log.fd, log.batch.data(), log.batch.size())) return giveUp(log, error);
  log.batch.clear();
}

} // namespace

bool openFrameLog(FrameLog& log, const std::string& path, FILE* report) {
  closeFrameLog(log);
  log.path = path;
  log.report = report;
  if (int error = openLogFile(path, log.fd)) {
    giveUp(log, error);
    return false;
  }
  return true;
}

void logFrame(FrameLog& log, double start, double end) {
  if (log.fd < 0) return;
  ++log.frames;
  const double workMs = end > start ? (end - start) * 1000.0 : 0.0;
  char line[96];
  int n = std::snprintf(line, sizeof line, "%llu %.6f %.3f\n", static_cast<unsigned long long>(log.frames),
                        start, workMs);
  if (n > 0) log.batch.append(line, std::min(size_t(n), sizeof line - 1));
  if (log.frames % frameLogFlushEvery == 0) writeBatch(log);
}

void closeFrameLog(FrameLog& log) {
  writeBatch(log);
  if (log.fd >= 0)
    if (int error = closeFile(log.fd)) {
      log.fd = -1;
      giveUp(log, error);
    }
  log = FrameLog();
}
