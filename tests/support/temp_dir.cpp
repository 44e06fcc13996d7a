/*
 * Gives tests folders and environment variables that are undone by destructors, plus whole-file
 * read and write helpers. TempHome builds on TempDir: it saves the variables, creates the
 * subfolders, then redirects the variables to them.
 */
#include "tests/support/temp_dir.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tembrix::test {

TempDir::TempDir() {
  GError* error = nullptr;
  gchar* made = g_dir_make_tmp("tembrix-test-XXXXXX", &error);
  if (!made) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot make a temporary folder: " + message);
  }
  path_ = made;
  g_free(made);
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing. The owner's rights come back
  // first, because a test may have taken them from the folder and its entries could then not be
  // removed.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

namespace {
constexpr std::array kVariables = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                   "XDG_STATE_HOME"};
}

struct TempHome::Saved {
  std::vector<std::pair<std::string, std::optional<std::string>>> values;
};

TempHome::TempHome() : saved_(new Saved) {
  for (const char* name : kVariables) {
    const char* value = std::getenv(name);
    // An unset variable is kept as nullopt, apart from one set to "", so that the destructor can
    // unset it again.
    saved_->values.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  const auto& home = dir_.path();
  for (const char* sub : {".config", ".local/share", ".cache", ".local/state"}) {
    std::filesystem::create_directories(home / sub);
  }
  g_setenv("HOME", home.c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), TRUE);
  g_setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), TRUE);
  // GLib caches the XDG folders; make it read them again.
  g_reload_user_special_dirs_cache();
}

TempHome::~TempHome() {
  // This body runs before dir_ is destroyed, so the variables no longer point into the folder when
  // it is deleted.
  for (const auto& [name, value] : saved_->values) {
    if (value) {
      g_setenv(name.c_str(), value->c_str(), TRUE);
    } else {
      g_unsetenv(name.c_str());
    }
  }
  delete saved_;
}

std::string readFile(const std::filesystem::path& file) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace tembrix::test
