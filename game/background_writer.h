// Writes one file on a thread of its own, so that whoever asks never waits
// for the disk. Only the latest content counts: content that is still waiting
// when newer content arrives is never written. Every write is atomic and
// durable (a temporary file, flushed, renamed over the file, the folder
// flushed), so the file always holds one whole content that was asked for.
// A write that fails keeps its content (unless newer content came) and is
// tried again after a pause that grows from one second to a minute.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "game/write_retry.h"

namespace tembrix {

class BackgroundWriter {
 public:
  // What the writer does to the world, replaceable for tests. Each runs on the
  // writer's thread.
  struct Hooks {
    // Writes the content to the file; false with `error` set when it fails.
    std::function<bool(const std::filesystem::path& file, const std::string& content, std::string& error)> write;
    // Waits on `wake` (with `lock` held) until `interrupted` holds or `pause`
    // has passed.
    std::function<void(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                       std::chrono::milliseconds pause, const std::function<bool()>& interrupted)>
        pause;
    // One line for the log.
    std::function<void(const std::string& line)> log;
  };
  // The real file system, the real clock and GLib's log.
  static Hooks systemHooks();

  explicit BackgroundWriter(std::filesystem::path file, Hooks hooks = systemHooks());
  // Writes what is still waiting (one try), then stops the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Returns at once; the content replaces any that is still waiting.
  void write(std::string content);
  // Waits until everything asked for so far is on disk; a write that is
  // waiting to be tried again is tried at once. False when that write failed
  // (lastError() says why).
  bool flush();
  // The flush before the program ends: a failure is said in the log.
  bool finalFlush();
  std::string lastError() const;

 private:
  void run();
  void report(WriteRetry::Change change, const std::string& error);

  const std::filesystem::path file_;
  const Hooks hooks_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<std::string> waiting_;
  bool writing_ = false;
  bool stopping_ = false;
  bool tryNow_ = false;  // a flush waits: no pause before the next try
  bool lastFailed_ = false;
  std::uint64_t started_ = 0;   // tries begun
  std::uint64_t finished_ = 0;  // tries ended
  std::string lastError_;
  WriteRetry retry_;
  std::thread thread_;  // started by the first write
};

}  // namespace tembrix
