// Launch at login through an XDG autostart entry: the entry is the login
// item, so its presence (not hidden, not disabled) is the status.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tembrix {

// The entry file and the program it starts.
struct AutostartEntry {
  std::filesystem::path file;
  std::filesystem::path binary;
};

// $XDG_CONFIG_HOME/autostart/tembrix.desktop, starting the running executable.
AutostartEntry defaultAutostartEntry();

// Whether an entry with these contents starts the app at login: it must
// exist, parse as a desktop entry, and be neither Hidden nor disabled through
// X-GNOME-Autostart-enabled.
bool autostartContentsEnabled(const std::optional<std::string>& contents);

// The desktop entry text that starts `binary` at login, with --autostart.
std::string autostartEntryText(const std::filesystem::path& binary);

// The program path as one argument of an Exec line: quoted and escaped when it
// holds anything beyond plain path characters, with "%" doubled.
std::string execArgument(std::string_view path);

bool autostartEnabled(const AutostartEntry& entry);

// Write the entry atomically, or remove it; an error text on failure.
std::optional<std::string> registerAutostart(const AutostartEntry& entry);
std::optional<std::string> unregisterAutostart(const AutostartEntry& entry);

// The one line logged when the login item cannot be set.
std::string loginItemFailureLine(std::string_view error);

// Registers or unregisters the entry; a failure goes to `log` as one line.
void setLaunchAtLogin(bool on, const AutostartEntry& entry,
                      const std::function<void(const std::string& line)>& log);

// The same for the default entry, logging to the system log.
void setLaunchAtLogin(bool on);
bool launchAtLoginEnabled();

}  // namespace tembrix
