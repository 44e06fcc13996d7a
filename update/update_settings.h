// Where the update check looks, which page it falls back to, and which
// version this build is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tembrix {

struct UpdateSettings {
  std::string feedAddress;            // the JSON feed ("…/linux/latest.json")
  std::string downloadPage;           // used when the feed names no download "url"
  std::optional<std::string> caFile;  // PEM file of certificate authorities trusted besides the system's
};

// The build's addresses, each replaced by its environment variable when that
// is set and not empty: TEMBRIX_UPDATE_FEED_URL, TEMBRIX_DOWNLOAD_URL. The CA
// file comes only from TEMBRIX_UPDATE_CA_FILE (made absolute).
UpdateSettings updateSettings();

// The version of this build, "0" when the build names none.
std::string currentVersion();
std::string versionOrZero(std::string_view builtVersion);

}  // namespace tembrix
