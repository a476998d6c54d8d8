// The frame log: buffered lines, flushed in batches so that writing it does
// not itself stretch the frames it measures.
#include "app/frame_log.h"

#include <cerrno>
#include <cstring>

bool openFrameLog(FrameLog& log, const std::string& path, std::string& error) {
  closeFrameLog(log);
  log.file = std::fopen(path.c_str(), "w");
  if (!log.file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void logFrame(FrameLog& log, double start, double end) {
  if (!log.file) return;
  ++log.frames;
  const double workMs = end > start ? (end - start) * 1000.0 : 0.0;
  std::fprintf(log.file, "%llu %.6f %.3f\n", static_cast<unsigned long long>(log.frames), start,
               workMs);
  if (log.frames % frameLogFlushEvery == 0) std::fflush(log.file);
}

void closeFrameLog(FrameLog& log) {
  if (log.file) std::fclose(log.file);
  log = FrameLog();
}
