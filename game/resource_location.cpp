/*
 * Finds the game page's folder and the web process module's folder by trying candidates in order
 * and taking the first that holds the expected file. Candidates are built from the executable's
 * folder, except when an environment variable names the page's folder.
 */
#include "game/resource_location.h"

#include <glib.h>

#include <vector>

#include "common/executable_folder.h"

namespace tembrix {

namespace {

std::optional<std::filesystem::path> firstFolderHolding(const std::vector<std::filesystem::path>& candidates,
                                                        const char* file) {
  for (const auto& folder : candidates) {
    std::error_code error;
    // With an error_code, a candidate that is missing or cannot be examined is passed over instead
    // of throwing.
    if (std::filesystem::is_regular_file(folder / file, error)) {
      return std::filesystem::weakly_canonical(folder, error);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> findGamePageFolder() {
  std::vector<std::filesystem::path> candidates;
  // An empty value counts as unset. A folder given here without game.html yields nothing.
  if (const char* override = g_getenv("TEMBRIX_RESOURCE_DIR"); override && *override) {
    candidates.emplace_back(override);  // an explicit choice is the only candidate
  } else {
    const auto exe = executableFolder();
    candidates.push_back(exe / "resources");
    // An executable in /usr/bin leads to /usr/share/tembrix/resources.
    candidates.push_back(exe.parent_path() / "share" / "tembrix" / "resources");
  }
  return firstFolderHolding(candidates, "game.html");
}

std::optional<std::filesystem::path> findWebProcessModuleFolder() {
  const auto exe = executableFolder();
  return firstFolderHolding({exe / "web-process", exe / TEMBRIX_WEB_PROCESS_FOLDER_FROM_BINARY},
                            TEMBRIX_WEB_PROCESS_MODULE_FILE);
}

}  // namespace tembrix
