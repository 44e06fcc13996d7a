// Writes one file on a thread of its own, so that whoever asks never waits
// for the disk. Only the latest content counts: content that is still waiting
// when newer content arrives is never written. Every write is atomic and
// durable (a temporary file, flushed, renamed over the file, the folder
// flushed), so the file always holds one whole content that was asked for.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tembrix {

class BackgroundWriter {
 public:
  explicit BackgroundWriter(std::filesystem::path file);
  // Writes what is still waiting, then stops the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Returns at once; the content replaces any that is still waiting.
  void write(std::string content);
  // Waits until everything asked for so far is on disk; false when the last
  // write failed (lastError() says why).
  bool flush();
  std::string lastError() const;

 private:
  void run();

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<std::string> waiting_;
  bool writing_ = false;
  bool stopping_ = false;
  bool lastFailed_ = false;
  std::string lastError_;
  std::thread thread_;  // started by the first write
};

}  // namespace tembrix
