// The app's small store of settings kept between runs ("user defaults"):
// a JSON file under $XDG_CONFIG_HOME/tembrix/, written atomically and durably.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tembrix {

class DefaultsStore {
 public:
  // Reads `file` if it exists. A file that cannot be read or parsed is moved
  // aside (renamed, never deleted) and the store starts empty.
  explicit DefaultsStore(std::filesystem::path file);

  // $XDG_CONFIG_HOME/tembrix/defaults.json
  static std::filesystem::path defaultLocation();

  std::optional<std::string> stringForKey(std::string_view key) const;
  // A missing key, or one that holds no boolean, reads as false.
  bool boolForKey(std::string_view key) const;

  // Each change is on disk when the call returns; false when it could not be
  // written (the value is kept in memory all the same).
  bool setString(std::string_view key, std::string value);
  bool setBool(std::string_view key, bool value);
  bool remove(std::string_view key);

  // Where an unreadable store was moved at construction, if it was.
  const std::optional<std::filesystem::path>& setAside() const { return setAside_; }
  const std::string& lastError() const { return lastError_; }

 private:
  using Value = std::variant<std::string, bool>;
  void load();
  bool save();

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  std::optional<std::filesystem::path> setAside_;
  std::string lastError_;
};

}  // namespace tembrix
