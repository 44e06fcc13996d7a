// The app's small store of settings kept between runs ("user defaults"):
// a JSON file under $XDG_CONFIG_HOME/tembrix/. Reads come from memory; each
// change is handed to a background writer, so no caller waits for the disk.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tembrix {

class BackgroundWriter;

class DefaultsStore {
 public:
  // Reads `file` if it exists. Text that does not parse is moved aside
  // (renamed, never deleted) and the store starts empty. A file that exists
  // but cannot be read (no permission, a folder, an I/O error) is left alone:
  // the store starts empty and keeps every change in memory only, for this run.
  explicit DefaultsStore(std::filesystem::path file);
  // Writes what is still waiting.
  ~DefaultsStore();
  DefaultsStore(const DefaultsStore&) = delete;
  DefaultsStore& operator=(const DefaultsStore&) = delete;

  // $XDG_CONFIG_HOME/tembrix/defaults.json
  static std::filesystem::path defaultLocation();

  std::optional<std::string> stringForKey(std::string_view key) const;
  // A missing key, or one that holds no boolean, reads as false.
  bool boolForKey(std::string_view key) const;

  // Each change is in memory at once and queued for the disk: it is written
  // atomically and durably soon after, on the writer's thread.
  void setString(std::string_view key, std::string value);
  void setBool(std::string_view key, bool value);
  void remove(std::string_view key);

  // Waits until every change so far is on disk; false when the last write
  // failed (lastError() says why) or the store is kept in memory only. A
  // write that failed and waits to be tried again is tried at once.
  bool flush();
  // The flush before the program ends; a write that fails is said in the log.
  bool finalFlush();

  // True when the file exists but could not be read: nothing is known of the
  // settings it holds, and it is never written over during this run.
  bool unreadable() const { return unreadable_; }
  // Where text that did not parse was moved at construction, if it was.
  const std::optional<std::filesystem::path>& setAside() const { return setAside_; }
  std::string lastError() const;

 private:
  using Value = std::variant<std::string, bool>;
  void load();
  void setAsideUnparsable();
  void save();

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  std::optional<std::filesystem::path> setAside_;
  bool unreadable_ = false;
  std::string loadError_;
  std::unique_ptr<BackgroundWriter> writer_;
};

}  // namespace tembrix
