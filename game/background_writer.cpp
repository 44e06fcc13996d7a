#include "game/background_writer.h"

#include <glib.h>

#include "common/glib_ptr.h"

namespace tembrix {
namespace {

// The write itself, on the calling thread; false with `error` set when the
// file could not be written.
bool writeFileDurably(const std::filesystem::path& file, const std::string& content, std::string& error) {
  std::error_code folderError;
  std::filesystem::create_directories(file.parent_path(), folderError);
  GError* rawError = nullptr;
  // A temporary file, flushed and then renamed over the file: a crash leaves
  // either the old content or the new one, never a mix. DURABLE also flushes
  // the folder after the rename, so that the rename itself lasts.
  if (!g_file_set_contents_full(file.c_str(), content.data(), static_cast<gssize>(content.size()),
                                static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                   G_FILE_SET_CONTENTS_DURABLE),
                                0600, &rawError)) {
    GErrorPtr owned(rawError);
    error = owned->message;
    return false;
  }
  return true;
}

}  // namespace

BackgroundWriter::BackgroundWriter(std::filesystem::path file) : file_(std::move(file)) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::write(std::string content) {
  {
    std::lock_guard lock(mutex_);
    waiting_ = std::move(content);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

bool BackgroundWriter::flush() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !waiting_ && !writing_; });
  return !lastFailed_;
}

std::string BackgroundWriter::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return waiting_ || stopping_; });
    if (!waiting_) return;  // stopping, and everything is written
    std::string content = std::move(*waiting_);
    waiting_.reset();
    writing_ = true;
    lock.unlock();

    std::string error;
    const bool written = writeFileDurably(file_, content, error);
    // One line when writing starts to fail, not one for every later try.
    if (!written && !lastFailed_) g_warning("settings could not be saved to %s: %s", file_.c_str(), error.c_str());

    lock.lock();
    writing_ = false;
    lastFailed_ = !written;
    if (!written) lastError_ = std::move(error);
    done_.notify_all();
  }
}

}  // namespace tembrix
