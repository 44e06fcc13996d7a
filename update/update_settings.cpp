/*
 * Builds the settings from environment variables laid over build-time defaults, reading the
 * environment anew on each updateSettings() call.
 */
#include "update/update_settings.h"

#include <glib.h>

#include <filesystem>

#ifndef TEMBRIX_VERSION
#define TEMBRIX_VERSION ""
#endif

namespace tembrix {
namespace {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = g_getenv(name);
  // An empty variable counts as unset, so the build's default stays in force.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

UpdateSettings updateSettings() {
  UpdateSettings settings;
  settings.feedAddress = environmentValue("TEMBRIX_UPDATE_FEED_URL").value_or(TEMBRIX_UPDATE_FEED_URL_DEFAULT);
  settings.downloadPage = environmentValue("TEMBRIX_DOWNLOAD_URL").value_or(TEMBRIX_DOWNLOAD_URL_DEFAULT);
  if (auto caFile = environmentValue("TEMBRIX_UPDATE_CA_FILE")) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(*caFile, ignored);
    // With an error code, absolute() returns an empty path on failure, and the name is then kept
    // as given. Otherwise "ca.pem" with working directory /srv becomes "/srv/ca.pem".
    settings.caFile = absolute.empty() ? *caFile : absolute.string();
  }
  return settings;
}

std::string versionOrZero(std::string_view builtVersion) {
  return builtVersion.empty() ? "0" : std::string(builtVersion);
}

std::string currentVersion() { return versionOrZero(TEMBRIX_VERSION); }

}  // namespace tembrix
