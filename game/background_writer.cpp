#include "game/background_writer.h"

#include <glib.h>

#include "common/language.h"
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

BackgroundWriter::Hooks BackgroundWriter::systemHooks() {
  Hooks hooks;
  hooks.write = &writeFileDurably;
  hooks.pause = [](std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   std::chrono::milliseconds pause, const std::function<bool()>& interrupted) {
    wake.wait_for(lock, pause, interrupted);
  };
  hooks.log = [](const std::string& line) { g_warning("%s", line.c_str()); };
  return hooks;
}

BackgroundWriter::BackgroundWriter(std::filesystem::path file, Hooks hooks)
    : file_(std::move(file)), hooks_(std::move(hooks)) {}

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
  if (!waiting_ && !writing_) return !lastFailed_;
  // Done when everything is written, or when a try that began after this call
  // has failed.
  const std::uint64_t begun = started_;
  tryNow_ = true;
  wake_.notify_one();
  done_.wait(lock, [&] { return !writing_ && (!waiting_ || (finished_ > begun && lastFailed_)); });
  return !waiting_ && !lastFailed_;
}

bool BackgroundWriter::finalFlush() {
  if (flush()) return true;
  hooks_.log(L("Tembrix kapanırken ayarlar " + file_.string() + " dosyasına kaydedilemedi: " + lastError(),
               "Settings could not be saved to " + file_.string() + " before Tembrix ended: " + lastError()));
  return false;
}

std::string BackgroundWriter::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void BackgroundWriter::report(WriteRetry::Change change, const std::string& error) {
  switch (change) {
    case WriteRetry::Change::None: break;
    case WriteRetry::Change::StartedFailing:
      hooks_.log(L("Ayarlar " + file_.string() + " dosyasına yazılamıyor (" + error +
                       "); Tembrix yazmayı ara ara yeniden deniyor.",
                   "Settings cannot be written to " + file_.string() + " (" + error +
                       "); Tembrix keeps trying now and then."));
      break;
    case WriteRetry::Change::WorksAgain:
      hooks_.log(L("Ayarlar yeniden " + file_.string() + " dosyasına yazılabiliyor.",
                   "Settings can be written to " + file_.string() + " again."));
      break;
  }
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return waiting_ || stopping_; });
    if (!waiting_) return;  // stopping, and everything is written
    std::string content = std::move(*waiting_);
    waiting_.reset();
    writing_ = true;
    tryNow_ = false;
    ++started_;
    lock.unlock();

    std::string error;
    const bool written = hooks_.write(file_, content, error);

    lock.lock();
    const WriteRetry::Next next = retry_.afterWrite(written);
    writing_ = false;
    ++finished_;
    lastFailed_ = !written;
    if (!written) lastError_ = error;
    // Nothing newer came meanwhile: the content that failed is still the latest.
    const bool newerCame = waiting_.has_value();
    if (!written && !newerCame) waiting_ = std::move(content);
    // Said before any flush returns, so that the log keeps the order of events.
    report(next.change, error);
    done_.notify_all();

    if (written) continue;
    // At the end, the content that failed was its last try; newer content still gets one.
    if (stopping_) {
      if (newerCame) continue;
      return;
    }
    hooks_.pause(lock, wake_, next.pause, [this] { return stopping_ || tryNow_; });
  }
}

}  // namespace tembrix
