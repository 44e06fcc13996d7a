/*
 * Opening at login is kept as one desktop entry file in the user's autostart folder, and nothing
 * of its state is held in memory. Turning it on builds the entry's text and writes it over
 * whatever was there; turning it off deletes the file. The status is read back from the file and
 * parsed on every query, so edits made outside the program count too. Failures travel up as
 * optional error texts, where an empty optional means success, and end as a log line.
 */
#include "app/autostart.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "common/glib_ptr.h"
#include "common/executable_folder.h"

namespace tembrix {
namespace {

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

// One character outside this set is enough to make execArgument quote the whole path.
bool isPlainPathCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::strchr("/._+-", c) != nullptr;
}

// A boolean key that is present and reads as `value`.
bool keyIs(GKeyFile* file, const char* key, bool value) {
  // A missing key or a value that is not a boolean sets the error and gives false whichever
  // `value` was asked for, so an absent key neither hides nor disables the entry.
  GError* error = nullptr;
  const bool read = g_key_file_get_boolean(file, kGroup, key, &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  return read == value;
}

std::optional<std::string> readWhole(const std::filesystem::path& file) {
  gchar* contents = nullptr;
  gsize length = 0;
  // Any read failure, not just a missing file, becomes nullopt, which autostartContentsEnabled
  // reports as disabled.
  if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) return std::nullopt;
  GCharPtr owned(contents);
  return std::string(contents, length);
}

}  // namespace

AutostartEntry defaultAutostartEntry() {
  return {std::filesystem::path(g_get_user_config_dir()) / "autostart" / "tembrix.desktop",
          executableFolder() / "tembrix"};
}

bool autostartContentsEnabled(const std::optional<std::string>& contents) {
  if (!contents) return false;
  GKeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_data(file.get(), contents->data(), contents->size(),
                                 G_KEY_FILE_NONE, nullptr)) {
    return false;
  }
  // Without this check a file lacking the group would count as enabled, since both key lookups
  // below would fail and return false.
  if (!g_key_file_has_group(file.get(), kGroup)) return false;
  return !keyIs(file.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN, true) &&
         !keyIs(file.get(), "X-GNOME-Autostart-enabled", false);
}

std::string execArgument(std::string_view path) {
  std::string argument;
  // An empty path is not plain, so it becomes a pair of quotes rather than vanishing from the
  // line.
  bool plain = !path.empty();
  for (char c : path) {
    if (!isPlainPathCharacter(c)) plain = false;
    // "%" starts a field code in an Exec line. It is not a plain character either, so /opt/50%
    // comes out as "/opt/50%%", quotes included.
    if (c == '%') {
      argument += "%%";
      continue;
    }
    // None of these four is plain, so an escaped character always ends up inside quotes. One
    // backslash in the path becomes two here and four in the file.
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    argument += c;
  }
  return plain ? argument : "\"" + argument + "\"";
}

std::string autostartEntryText(const std::filesystem::path& binary) {
  GKeyFilePtr file(g_key_file_new());
  g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE,
                        G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, "Tembrix");
  g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_COMMENT,
                        "Browser games in the tray");
  // set_string adds the key-file escaping (a backslash becomes two) on top
  // of the Exec quoting, as the desktop entry format wants.
  // --autostart: a start at login waits for the panel to come up.
  const std::string exec = execArgument(binary.string()) + " --autostart";
  g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, exec.c_str());
  // The session skips the entry once the program is gone (uninstalled, or a
  // build folder removed); the entry itself is the user's and stays.
  g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, binary.c_str());
  g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_ICON, "tembrix");
  g_key_file_set_boolean(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  g_key_file_set_boolean(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_STARTUP_NOTIFY, FALSE);
  // Registering replaces the whole file, so an earlier Hidden or disabling key does not survive it
  // and the entry reads as enabled again.
  g_key_file_set_boolean(file.get(), kGroup, "X-GNOME-Autostart-enabled", TRUE);
  gsize length = 0;
  GCharPtr text(g_key_file_to_data(file.get(), &length, nullptr));
  return std::string(text.get(), length);
}

bool autostartEnabled(const AutostartEntry& entry) {
  return autostartContentsEnabled(readWhole(entry.file));
}

std::optional<std::string> registerAutostart(const AutostartEntry& entry) {
  const auto folder = entry.file.parent_path();
  // An existing folder counts as success, so registering repeatedly is fine.
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
    // Saved first, as the display-name conversion may overwrite errno.
    const int code = errno;
    GCharPtr shown(g_filename_display_name(folder.c_str()));
    return std::string("Cannot create folder “") + shown.get() + "”: " + g_strerror(code);
  }
  const std::string text = autostartEntryText(entry.binary);
  GError* raw = nullptr;
  if (!g_file_set_contents(entry.file.c_str(), text.data(), static_cast<gssize>(text.size()),
                           &raw)) {
    // Takes ownership, so the error is freed after its message is copied into the result.
    GErrorPtr error(raw);
    return std::string(error->message);
  }
  return std::nullopt;
}

std::optional<std::string> unregisterAutostart(const AutostartEntry& entry) {
  // A file that is already gone is the state asked for, so it counts as success.
  if (g_remove(entry.file.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  const int code = errno;
  GCharPtr shown(g_filename_display_name(entry.file.c_str()));
  return std::string("Cannot remove “") + shown.get() + "”: " + g_strerror(code);
}

std::string loginItemFailureLine(std::string_view error) {
  return "Oturum açma öğesi ayarlanamadı: " + std::string(error);
}

void setLaunchAtLogin(bool on, const AutostartEntry& entry,
                      const std::function<void(const std::string& line)>& log) {
  // The outcome reaches the caller only through `log`; whether the change took hold is learned by
  // reading the entry again.
  const auto error = on ? registerAutostart(entry) : unregisterAutostart(entry);
  if (error) log(loginItemFailureLine(*error));
}

void setLaunchAtLogin(bool on) {
  setLaunchAtLogin(on, defaultAutostartEntry(), [](const std::string& line) {
    syslog(LOG_USER | LOG_WARNING, "%s", line.c_str());
  });
}

bool launchAtLoginEnabled() { return autostartEnabled(defaultAutostartEntry()); }

}  // namespace tembrix
